/*
 * Feeds the XPDM importer with XML composed inside a test. The static helpers return fragments as
 * strings, Build joins them into one document and passes it to Parse, which writes it to disk, has
 * the OrvXPDMFile instance read it and hands the resulting tree to the importer. Build then
 * creates the structure in g_MasterAsmStruct, where Node and NodeMarked look up the result. A test
 * that calls Parse alone must run the importer's steps itself.
 */
#pragma once

#include <memory>
#include <string>

#include "run/OrvRunState.h"
#include "base/log/OrvQuorel.h"
#include "formats/xpdm/OrvXPDMFile.h"
#include "formats/xpdm/OrvXPDMImport.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvXPDMTestState.h"

// An XPDM document read into the master structure, in a fresh working
// folder. The importer is built up to the structure; the post-processing
// needs the NX stand-in and is proven by the end-to-end cases.
class XpdmTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        OrvXPDMTestState::ResetXPDMImport();
        OrvRunState::SetWorkingDir(mDir.Path());
        mImport = std::make_unique<OrvXPDMImport>();
    }
    void TearDown() override
    {
        // Without this the importer would live until the fixture is destroyed, past both resets
        // below.
        mImport.reset();
        OrvXPDMTestState::ResetXPDMImport();
        AsmTest::TearDown();
    }

    // Parses the text as the run's input file (name in the working folder).
    std::string Parse(const std::string& xml, const std::string& name = "in.xpdm")
    {
        const std::string path = mDir.Write(name, xml);
        OrvXPDMFile* file = OrvXPDMFile::GetInstance();
        // The second path is derived from the first: in.xpdm is paired with in.xpdm.modified.xml
        // in the same folder.
        file->Open(path, path + ".modified.xml");
        file->Read();
        mImport->SetTree(file->GetRoot());
        return path;
    }
    // Builds the structure from a document of the given products, instances
    // and representations below one ProductStructure, with files behind it.
    void Build(const std::string& rootRefs, const std::string& structure, const std::string& files = "")
    {
        Parse(Document(rootRefs, structure, files));
        mImport->CreateAsmStruct();
    }
    static std::string Document(const std::string& rootRefs, const std::string& structure,
                                const std::string& files = "")
    {
        // Texts go in verbatim, here and in the helpers below, so a caller must write & or < in a
        // name as an entity. The files become siblings of ProductStructure, not children.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XPDMXML><ProductStructure rootRefs=\"" + rootRefs + "\">" +
               structure + "</ProductStructure>" + files + "</XPDMXML>\n";
    }
    static std::string Product(const std::string& id, const std::string& identifier, const std::string& body = "",
                               const std::string& type = "")
    {
        // An empty type drops the attribute altogether: Product("p1", "wheel") gives <Product
        // id="p1"><ID>wheel</ID></Product>.
        return "<Product id=\"" + id + "\"" + (type.empty() ? "" : " productType=\"" + type + "\"") + "><ID>" +
               identifier + "</ID>" + body + "</Product>";
    }
    static std::string Instance(const std::string& owner, const std::string& child, const std::string& name,
                                const std::string& rotation = "1 0 0 0 1 0 0 0 1",
                                const std::string& translation = "0 0 0", const std::string& extra = "")
    {
        // The id comes from the name, "left" giving "i-left", so instances in one document need
        // distinct names. The default rotation is the identity matrix.
        return "<ProductInst id=\"i-" + name + "\"><Owned>" + owner + "</Owned><Instancing>" + child +
               "</Instancing><ID>" + name + "</ID><RelativeTransformation3D><Rotation3D>" + rotation +
               "</Rotation3D><Translation3D>" + translation + "</Translation3D></RelativeTransformation3D>" + extra +
               "</ProductInst>";
    }
    static std::string File(const std::string& id, const std::string& name)
    {
        return "<File id=\"" + id + "\"><Name>" + name + "</Name></File>";
    }
    static std::string Aggregate(const std::string& id, const std::string& owner, const std::string& fileRef,
                                 const std::string& identifier = "REP")
    {
        // An empty fileRef leaves the element out, giving a representation that refers to no file.
        return "<Rep3DAggr id=\"" + id + "\"><ID>" + identifier + "</ID>" +
               (fileRef.empty() ? "" : "<FileRef>" + fileRef + "</FileRef>") + "<Owned>" + owner +
               "</Owned></Rep3DAggr>";
    }

    static AsmNode* Node(const std::string& id) { return g_MasterAsmStruct.FindNodeById(id); }
    static bool NodeMarked(const std::string& id, const std::string& marker)
    {
        AsmNode* node = Node(id);
        // An absent node gives false just as an unmarked one does; check Node(id) as well where
        // the difference matters.
        return node != nullptr && node->HasMarker(marker) != 0;
    }

    TempDir mDir;
    // Held by pointer so that SetUp can create it after the import state is reset, not when the
    // fixture is constructed.
    std::unique_ptr<OrvXPDMImport> mImport;
};

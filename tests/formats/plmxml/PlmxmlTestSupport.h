/*
 * Gives the PLMXML tests a common fixture and ready-made documents. The process status and the
 * reader's test state are shared by the whole process, so they are set back around the tests.
 * Document() wraps a body in a complete file text, Example() uses it for a small assembly, and
 * tests write the result into mDir to have a path to parse.
 */
#pragma once

#include <string>

#include "asm/AsmStruct.h"
#include "base/log/OrvProcessStatus.h"
#include "formats/plmxml/OrvPLMXMLReader.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvPLMXMLTestState.h"

// The structure-model fixture with a folder for documents and a fresh
// process status; the example document of two bolts in an assembly.
class PlmxmlTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        OrvProcessStatus::GetInstance()->Reset();
        OrvPLMXMLTestState::ResetPLMXMLReader();
    }
    // The status is reset here too, so that one test's errors do not reach tests with another
    // fixture.
    void TearDown() override
    {
        OrvProcessStatus::GetInstance()->Reset();
        AsmTest::TearDown();
    }
    int Status() const { return OrvProcessStatus::GetInstance()->GetCurrent(); }

    // Both arguments go in unescaped. rootAttributes follows a closing quote directly, so it must
    // begin with a blank, as in " author=...".
    static std::string Document(const std::string& body, const std::string& rootAttributes = "")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<PLMXML schemaVersion=\"1.0\"" +
               rootAttributes + ">\n" + body + "</PLMXML>\n";
    }
    // Tests index into the records, so the order of elements matters. Both bolt instances refer to
    // id2, which is defined only after them.
    static std::string Example()
    {
        return Document(R"(<ProductDef id="pd1" name="Demo">
<InstanceGraph id="ig1" rootInstanceRef="id100">
<Instance id="id100" partRef="id1">
<Transform id="tr100">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</Transform>
</Instance>
<Part id="id1" name="ASM-100" type="assembly" instanceRefs="id11 id12">
<UserData id="ud1">
<UserValue title="Product Identifier::" value="ASM-100"></UserValue>
<UserValue title="Product File Name::" value="asm100.prt"></UserValue>
<UserValue title="Product Label::" value="Top assembly"></UserValue>
<UserValue title="Product Revision::" value="A"></UserValue>
</UserData>
</Part>
<Instance id="id11" partRef="id2">
<Description>bolt_1</Description>
<Transform id="tr11">1 0 0 0 0 1 0 0 0 0 1 0 0.1 0 0 1</Transform>
</Instance>
<Instance id="id12" partRef="id2">
<Description>bolt_2</Description>
<Transform id="tr12">0 1 0 0 -1 0 0 0 0 0 1 0 0.2 0.05 0 1</Transform>
</Instance>
<Part id="id2" name="BOLT-7" type="part">
<UserData id="ud2">
<UserValue title="Product Identifier::" value="BOLT-7"></UserValue>
<UserValue title="Nomenclature" value="Hex bolt M8"></UserValue>
<UserValue title="USERPROP::Mass" value="12.5" type="real"></UserValue>
</UserData>
<Representation id="rep2" format="prt" location="bolt7.prt"></Representation>
</Part>
</InstanceGraph>
</ProductDef>
)");
    }

    TempDir mDir;
};

// Products and their instances: the node that stands for each <Product>,
// and one link for each <ProductInst>.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "formats/xpdm/OrvXPDMImport.h"
#include "formats/xml/OrvXMLEntity.h"

namespace
{
// The whole field must be a finite decimal number: "12abc" and "nan" are
// no numbers.
// A short plain decimal ("-12.5"): at most 15 digits and no exponent. Its
// digits and the power of ten are exact doubles, so their quotient is the
// correctly rounded value, the same that from_chars gives.
bool ParseShortDecimal(const char* begin, const char* end, double& value)
{
    static const double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = begin != end && *begin == '-';
    if (negative)
        ++begin;
    int64_t digits = 0;
    int count = 0;
    int fraction = -1;
    for (const char* at = begin; at != end; ++at)
    {
        if (*at == '.' && fraction < 0 && count > 0)
        {
            fraction = 0;
            continue;
        }
        if (*at < '0' || *at > '9' || ++count > 15)
            return false;
        digits = digits * 10 + (*at - '0');
        if (fraction >= 0)
            ++fraction;
    }
    if (count == 0 || fraction == 0)
        return false;
    value = static_cast<double>(digits);
    if (fraction > 0)
        value /= kPowers[fraction];
    if (negative)
        value = -value;
    return true;
}

bool ParseNumber(std::string_view field, double& value)
{
    const char* begin = field.data();
    const char* end = begin + field.size();
    if (begin != end && *begin == '+')
        ++begin;
    if (begin == end)
        return false;
    if (ParseShortDecimal(begin, end, value))
        return true;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    return error == std::errc() && stop == end && std::isfinite(value);
}

// Decimal commas read as points; fields are cut at every single blank.
std::vector<std::string> NumberFields(const std::string& text)
{
    return OrvStringTools::TokenizeToVector(OrvStringTools::ReplaceSubString(text, ",", "."), " ", 0);
}

// The text as exactly that many numbers with one blank between them and
// none around, without decimal commas: the form writers use, read without
// copying a field. False for any other text, which NumberFields reads.
bool ReadPlainNumbers(std::string_view text, double* values, size_t count)
{
    if (text.find(',') != std::string_view::npos)
        return false;
    size_t at = 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (at > text.size())
            return false;
        const size_t blank = text.find(' ', at);
        const size_t end = blank == std::string_view::npos ? text.size() : blank;
        if (end == at || !ParseNumber(text.substr(at, end - at), values[i]))
            return false;
        at = end + 1;
    }
    return at == text.size() + 1;
}
} // namespace

void OrvXPDMImport::PrefetchInstances(std::span<const Element> instances) const
{
    // The first few only: the others are far off in the walk.
    for (size_t i = 0; i < instances.size() && i < 8; ++i)
        mpDocument->Prefetch(instances[i]);
}

void OrvXPDMImport::ReadProduct(Element product)
{
    // Depth first with a stack of its own instead of recursion: a structure
    // nested thousands of levels deep must not exhaust the program's stack.
    // Each product's id is looked up once: its instances, representations
    // and node are reached through its slot.
    struct Frame
    {
        std::span<const Element> instances;
        size_t next = 0;
        uint32_t slot = kNone;
        // The instance whose child product is being read, to be linked next.
        Element open = kNone;
        std::string_view owned;
        std::string_view instancing;
        uint32_t childSlot = kNone;
    };
    std::vector<Frame> stack;
    if (product != kNone && mpDocument != nullptr)
    {
        uint32_t slot = kNone;
        const std::string_view id = mpDocument->GetAttrIfPresent(product, "id");
        if (!id.empty())
            FindById(id, OrvXPDMDocument::kProducts, mProductsIndexed, &Slot::product, slot);
        if (ReadProductHead(product, slot))
        {
            Frame& frame = stack.emplace_back();
            frame.slot = slot;
            frame.instances = MatchesOf(kInstsByOwner, slot);
            PrefetchInstances(frame.instances);
        }
    }
    else
    {
        ReadProductHead(product, kNone);
    }
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.open != kNone)
        {
            const Element instance = frame.open;
            frame.open = kNone;
            ReadProductInstTail(instance, frame.owned, frame.instancing, frame.slot, frame.childSlot);
            continue;
        }
        if (frame.next == frame.instances.size())
        {
            stack.pop_back();
            IndentLess();
            continue;
        }
        const Element instance = frame.instances[frame.next++];
        std::string_view owned;
        std::string_view instancing;
        if (!ReadProductInstHead(instance, owned, instancing))
            continue;
        frame.open = instance;
        uint32_t childSlot = kNone;
        const Element child =
            FindById(instancing, OrvXPDMDocument::kProducts, mProductsIndexed, &Slot::product, childSlot);
        if (child == kNone)
        {
            InternalError("OrvXPDMImport::ReadProduct", __LINE__,
                          "Did not find <Product> entity with ID >" + std::string(instancing) + "<");
            return;
        }
        frame.owned = owned;
        frame.instancing = instancing;
        frame.childSlot = childSlot;
        if (ReadProductHead(child, childSlot))
        {
            Frame& next = stack.emplace_back();
            next.slot = childSlot;
            next.instances = MatchesOf(kInstsByOwner, childSlot);
            PrefetchInstances(next.instances);
        }
    }
}

bool OrvXPDMImport::ReadProductHead(Element product, uint32_t slot)
{
    const char* const method = "OrvXPDMImport::ReadProduct";
    IndentMore();
    if (product == kNone || mpDocument == nullptr || mpDocument->GetKind(product) != OrvXPDMDocument::kProduct)
    {
        InternalError(method, __LINE__, "No <Product> entity");
        return false;
    }
    const std::string_view id = IdOf(product);
    std::string identifier = ToProgram(IDChildOf(product));
    if (id.empty())
    {
        mpDocument->Dump(product, 0, 1);
        InternalError(method, __LINE__, "Found a product entity with empty 'id'");
        return false;
    }
    // The product's own slot: looked up once more only where it was not
    // known to the caller.
    if (slot == kNone)
        FindById(id, OrvXPDMDocument::kProducts, mProductsIndexed, &Slot::product, slot);
    bool dummy = false;
    if (identifier.empty())
    {
        mpDocument->Dump(product, 0, 1);
        if (OrvOpt::QuorelIgnoreFilteredXPDMObjects())
        {
            OrvQuorel::Print("Found a product entity with empty 'ID'. This product will be ignored in the structure");
            identifier = "DUMMY-PARTNUMBER-" + std::to_string(++smState.dummyPartNumber);
            dummy = true;
        }
        else
        {
            InternalError(method, __LINE__, "Found a product entity with empty 'ID'");
            return false;
        }
    }
    std::string nodeIdScratch;
    const std::string_view nodeId = ToProgram(id, nodeIdScratch);
    if (mpDocument->IsProcessed(product))
    {
        DebugIndented({"Already processed <Product> >", id, "< >", identifier, "<"});
        IndentLess();
        return false;
    }
    {
        // The id is shown in a column of at least ten characters.
        std::string line = "XPDM-processing <Product> >";
        line.reserve(line.size() + id.size() + identifier.size() + 16);
        line += id;
        line += '<';
        if (id.size() + 2 < 10)
            line.append(10 - id.size() - 2, ' ');
        line += " >";
        line += identifier;
        line += '<';
        OrvQuorel::Print(line, "", ORV_OUT_INFO, 3);
    }
    mpDocument->SetProcessed(product);
    SetProductType(ReadProductType(product));

    const Element fileRef = mpDocument->GetUniqueChild(product, OrvXPDMDocument::kFileRef);
    DebugIndented({"<Product> ", id, " does ", (fileRef != kNone ? "" : "not"), " have a <File> entity attached"});
    AsmNode* fileNode = nullptr;
    if (fileRef != kNone)
    {
        if (mProductType == 1)
        {
            OrvQuorel::Abort("<Product> entity >" + std::string(id) +
                                 "< has 'product type' <3DPart> AND a <FileRef>. This is not "
                                 "as expected.",
                             1);
            return false;
        }
        // An empty <FileRef> reads as the XML layer's placeholder text,
        // which names no <File>.
        fileNode = ReadFileEntity(mpDocument->GetAttrVal(fileRef, OrvXMLEntity::kCDataAttr), nodeId, identifier);
        AddMetaAttributes(fileNode, product);
    }

    int ignored = 0;
    const std::vector<AsmNode*> aggregates = ReadRep3DAggr(slot, id, identifier, ignored);
    DebugIndentedMade(
        [&]
        {
            return "<Product> " + std::string(id) + " does have " + std::to_string(aggregates.size()) +
                   " <Rep3DAggr> " + (aggregates.size() == 1 ? "entity" : "entities") + " attached";
        });
    AsmNode* firstAggregate = aggregates.empty() ? nullptr : aggregates.front();
    for (AsmNode* node : aggregates)
        AddMetaAttributes(node, product);
    if (ignored != 0)
    {
        DebugIndented(
            {"<Product> ", id,
             " does have a <Rep3DAggr> entity attached, but this does not have a <FileRef>. Ignore this node"});
        // Instances of it still find a node, which the post-processing
        // removes with the dummy.
        SetProductNode(slot, fileNode != nullptr ? fileNode : firstAggregate);
        IndentLess();
        return false;
    }

    AsmNode* instanceNode = ReadRep3DInst(slot, id, identifier);
    DebugIndented(
        {"<Product> ", id, " does", (instanceNode != nullptr ? " " : " not "), "have a <Rep3DInst> entity attached"});
    AddMetaAttributes(instanceNode, product);

    AsmNode* geometry = instanceNode != nullptr ? instanceNode : firstAggregate;
    const bool geometryIsPart =
        geometry != nullptr && OrvStringTools::EndsWith(geometry->GetExternalName(), "CATPart", true);
    AsmNode* productNode = fileNode != nullptr ? fileNode : geometry;
    bool makeProduct = false;
    if (fileNode == nullptr && geometry == nullptr)
    {
        DebugIndented({"<Product> ", id, " without <File>,<Rep3DAggr>,<Rep3DInst> - creating a CATProduct node"});
        makeProduct = true;
    }
    else if (fileNode == nullptr && mProductType == 0 && geometryIsPart)
    {
        DebugIndented({"<Product> ", id, " without <File> - creating a CATProduct node for productType <standard>"});
        makeProduct = true;
    }
    if (makeProduct)
    {
        const std::string fileName = GetNewProductFileName(identifier, product);
        AsmNode* node = CreateNode(fileName, nodeId, identifier);
        AddMetaAttributes(node, product);
        if (dummy)
        {
            node->SetMarker("ASM_NODE_DUMMY_XPDM_PRODUCTNODE", "(missing ID)");
        }
        else
        {
            if (NewProductFileExists(NewProductPath(node)))
            {
                OrvQuorel::Print(node->GetExternalName() +
                                     " exists, even though a respective <File> entity does NOT exist",
                                 "", ORV_OUT_WARNING);
                node->SetMarker("ORV_XPDM_EXISTING_PRODUCT_WITHOUT_FILE", "");
            }
        }
        productNode = node;
    }
    // Instances find the product's node through this map: a product whose
    // own file is a CATPart has a node whose id is not the product's.
    SetProductNode(slot, productNode);
    return true;
}

std::string OrvXPDMImport::NewProductPath(const AsmNode* node)
{
    const std::string& folder = WorkingDir();
    // A node in this folder joined the same folder and name when it was made
    // and holds that path normalised: it is not worked out a second time.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\' && node->GetExternalPath() == folder)
        return node->GetUniqueExternalFullPath();
    return OrvSystemTools::GetUniquePath(folder + OrvSystemTools::PathDelimStr() + node->GetExternalName());
}

bool OrvXPDMImport::NewProductFileExists(const std::string& path)
{
    // New CATProducts usually do not exist yet and mostly go to one folder:
    // after a few look-ups that folder is listed once, and a name it does
    // not hold is answered from the list. A name it holds is still asked
    // for, so that links and access rights count as before. The import
    // writes no file while it runs.
    constexpr int kLookUpsBeforeListing = 32;
    const size_t cut = path.rfind(OrvSystemTools::PathDelimChar());
    if (cut == std::string::npos || cut + 1 == path.size())
        return OrvFileTools::FileExists(path) != 0;
    const std::string_view folder = std::string_view(path).substr(0, cut);
    if (folder != mProductFolder)
    {
        mProductFolder.assign(folder);
        mProductFolderChecks = 0;
        mProductFolderListed = false;
        mProductFolderNames = OrvXPDMTextIndex();
    }
    if (!mProductFolderListed && ++mProductFolderChecks == kLookUpsBeforeListing)
    {
        std::vector<std::string> names;
        mProductFolderListed = OrvFolderTools::ListNames(mProductFolder.empty() ? "/" : mProductFolder, names);
        mProductFolderNames.Reserve(names.size());
        bool added = false;
        for (const std::string& name : names)
            mProductFolderNames.Insert(name, 0, added);
    }
    if (mProductFolderListed &&
        mProductFolderNames.Find(std::string_view(path).substr(cut + 1)) == OrvXPDMTextIndex::kNone)
        return false;
    return OrvFileTools::FileExists(path) != 0;
}

int OrvXPDMImport::ReadProductType(Element product)
{
    if (product == kNone || mpDocument == nullptr)
    {
        InternalError("OrvXPDMImport::ReadProductType", __LINE__, "NULL input");
        return 0;
    }
    const std::string_view value = mpDocument->GetAttrIfPresent(product, "productType");
    if (value.empty())
        return 0;
    if (value == "3DPart")
        return 1;
    OrvQuorel::PrintSevereWarning("Entity >" + GetIdAttribute(product) +
                                  "< has an unsupported attribute productType = >" + std::string(value) +
                                  "<. Assume a 'standard product'");
    return 0;
}

bool OrvXPDMImport::ReadProductInstHead(Element instance, std::string_view& owned, std::string_view& instancing)
{
    IndentMore();
    if (instance == kNone || mpDocument == nullptr || mpDocument->GetKind(instance) != OrvXPDMDocument::kProductInst)
    {
        InternalError("OrvXPDMImport::ReadProductInst", __LINE__, "No <ProductInst> entity");
        return false;
    }
    DebugIndented({"Processing <ProductInst> >", IdOf(instance), "<"});
    // One walk over the instance's children finds both.
    const OrvXPDMDocument::ChildPair children =
        mpDocument->GetUniqueChildren(instance, OrvXPDMDocument::kOwned, OrvXPDMDocument::kInstancing);
    owned = mpDocument->GetChildCDataView(instance, mpDocument->Warn(instance, children, 0, "Owned"), "Owned", 0);
    instancing =
        mpDocument->GetChildCDataView(instance, mpDocument->Warn(instance, children, 1, "Instancing"), "Instancing", 0);
    return true;
}

void OrvXPDMImport::ReadProductInstTail(Element instance, std::string_view owned, std::string_view instancing,
                                        uint32_t fatherSlot, uint32_t childSlot)
{
    const char* const method = "OrvXPDMImport::ReadProductInst";
    OrvXPDMDocument& document = *mpDocument;
    auto fail = [&](const std::string& text)
    {
        document.Dump(instance, 0, 1);
        InternalError(method, __LINE__, text);
    };

    // The father's instances are grouped under its id: owned is its id.
    AsmNode* father = ProductNodeOf(fatherSlot, owned);
    AsmNode* child = ProductNodeOf(childSlot, instancing);
    if (father == nullptr)
        return fail("<ProductInst.Owned> : did not find a node with ID >" + std::string(owned) + "<");
    if (child == nullptr)
        return fail("<ProductInst.Instancing> : did not find a node with ID >" + std::string(instancing) + "<");
    // The structure cannot hold a link of a node to itself.
    if (father == child)
        return fail("Cyclic assembly structure: <ProductInst> >" + GetIdAttribute(instance) + "< places >" +
                    std::string(owned) + "< below itself");
    AsmLink* link = CreateLink(father, child);

    const OrvXPDMDocument::ChildPair children =
        document.GetUniqueChildren(instance, OrvXPDMDocument::kID, OrvXPDMDocument::kRelativeTransformation3D);
    const Element idChild = document.Warn(instance, children, 0, "ID");
    if (idChild == kNone)
        return fail("<ProductInst.ID> : not present");
    // An empty <ID> names no instance; the XML layer's placeholder text
    // would end up as the component name in the part.
    const std::string name = ToProgram(document.GetCData(idChild));
    if (name.empty())
        return fail("<ProductInst.ID> : empty");
    link->SetInstanceName(name);
    link->SetExtInstanceName(name);

    const Element placement = document.Warn(instance, children, 1, "RelativeTransformation3D");
    if (placement == kNone)
        return fail("<ProductInst.RelativeTransformation3D> : not present");
    const OrvXPDMDocument::ChildPair parts =
        document.GetUniqueChildren(placement, OrvXPDMDocument::kRotation3D, OrvXPDMDocument::kTranslation3D);
    const Element rotationElement = document.Warn(placement, parts, 0, "Rotation3D");
    if (rotationElement == kNone)
        return fail("<ProductInst.RelativeTransformation3D.Rotation3D> : not present");
    const Element translationElement = document.Warn(placement, parts, 1, "Translation3D");
    if (translationElement == kNone)
        return fail("<ProductInst.RelativeTransformation3D.Translation3D> : not present");
    double numbers[9];
    double rotation[3][3];
    double translation[3];
    // The plain form is read in place; any other text goes through its
    // fields, which also name what is wrong with it.
    if (ReadPlainNumbers(document.GetCData(rotationElement), numbers, 9) &&
        ReadPlainNumbers(document.GetCData(translationElement), translation, 3))
    {
        for (int i = 0; i < 9; ++i)
            rotation[i / 3][i % 3] = numbers[i];
    }
    else
    {
        const std::vector<std::string> rotationFields = NumberFields(std::string(document.GetCData(rotationElement)));
        const std::vector<std::string> translationFields =
            NumberFields(std::string(document.GetCData(translationElement)));
        if (rotationFields.size() != 9)
            return fail("<ProductInst.RelativeTransformation3D.Rotation3D> : not of expected size 9");
        if (translationFields.size() != 3)
            return fail("<ProductInst.RelativeTransformation3D.Translation3D> : not of expected size 3");
        for (int i = 0; i < 9; ++i)
            if (!ParseNumber(rotationFields[i], rotation[i / 3][i % 3]))
                return fail("<ProductInst.RelativeTransformation3D.Rotation3D> : >" + rotationFields[i] +
                            "< is not a number");
        for (int i = 0; i < 3; ++i)
            if (!ParseNumber(translationFields[i], translation[i]))
                return fail("<ProductInst.RelativeTransformation3D.Translation3D> : >" + translationFields[i] +
                            "< is not a number");
    }
    // A length in metres may be a number and the same length in millimetres
    // none: what is checked is the value the part gets.
    for (int i = 0; i < 3; ++i)
    {
        translation[i] *= 1000.0;
        if (!std::isfinite(translation[i]))
            return fail("<ProductInst.RelativeTransformation3D.Translation3D> : >" +
                        NumberFields(std::string(document.GetCData(translationElement)))[i] +
                        "< is out of range in millimetres");
    }
    link->SetTransformation(rotation, translation, 1.0);

    for (Element property = document.GetFirstChild(instance); property != kNone;
         property = document.GetNextSibling(property))
    {
        if (document.GetKind(property) != OrvXPDMDocument::kProperty)
            continue;
        if (!document.HasAttr(property, "name"))
        {
            WarnPropertyWithoutName(property);
            continue;
        }
        const std::string_view propertyName = document.GetAttrIfPresent(property, "name");
        for (const char* skip : {"TCI_SKIP_TRAFO_UPDATE", "TCI_SKIP_INSTNAME_UPDATE"})
            if (propertyName == skip)
                link->SetMarker(std::string("ASM_LINK_") + (skip + 4),
                                std::string("Property ProductInst::") + skip + " is present");
    }
    IndentLess();
}

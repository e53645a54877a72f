/*
 * Builds an OrvXPDMDocument from expat's events while the file is parsed. The stack mOpen records
 * for each open element whether it is kept, and Start decides that for a new element from its
 * parent's scope and its name. CharacterData gathers text in the mTexts slot of the current depth,
 * and End hands the finished text to the document and pops the stack. InstallParseHandlers has to
 * run before the parse, because it sets the parser, the document's encoding and an empty stack.
 */
#include "formats/xpdm/OrvXPDMReader.h"

#include <cstring>
#include <string_view>

#include "formats/xml/OrvXMLCheckContext.h"

namespace
{
// Folds only A to Z, whatever the locale: "PRODUCT" equals "Product", while bytes outside ASCII
// must match exactly.
bool SameNameIgnoringCase(std::string_view name, std::string_view wanted)
{
    if (name.size() != wanted.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
    {
        char c = name[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        char w = wanted[i];
        if (w >= 'A' && w <= 'Z')
            w = static_cast<char>(w - 'A' + 'a');
        if (c != w)
            return false;
    }
    return true;
}

// The local part of an expanded name (after the last ">"; a name whose only
// ">" leads it stays whole). Most names hold none.
std::string_view LocalName(const XML_Char* name)
{
    // For example "a>b>Product" gives "Product", and ">Product" is returned unchanged.
    const XML_Char* last = std::strrchr(name, '>');
    return std::string_view(last == nullptr || last == name ? name : last + 1);
}

// Pairs an element kind with the document list that collects it, so that Start handles them all in
// one loop.
struct StructureKind
{
    OrvXPDMDocument::Kind kind;
    OrvXPDMDocument::List list;
};

// The elements of a ProductStructure that the import reads.
const StructureKind kStructureKinds[] = {
    {OrvXPDMDocument::kProduct, OrvXPDMDocument::kProducts},
    {OrvXPDMDocument::kProductInst, OrvXPDMDocument::kProductInsts},
    {OrvXPDMDocument::kRep3DAggr, OrvXPDMDocument::kRep3DAggrs},
    {OrvXPDMDocument::kRep3DInst, OrvXPDMDocument::kRep3DInsts},
    {OrvXPDMDocument::kRep3D, OrvXPDMDocument::kRep3Ds},
};
} // namespace

void OrvXPDMReader::InstallParseHandlers(XML_Parser parser)
{
    mpParser = parser;
    XML_SetUnknownEncodingHandler(parser, DeclineEncoding, nullptr);
    XML_SetElementHandler(parser, StartElement, EndElement);
    XML_SetCharacterDataHandler(parser, CharacterData);
    // Anything but UTF-8 is stored as ISO 8859, the same split that Converted and CharacterData
    // make, so names, values and text agree with the encoding set here.
    mDocument.SetEncoding(GetEncoding() == ORV_XML_ENCODING_UTF8 ? ORV_XML_ENCODING_UTF8 : ORV_XML_ENCODING_ISO8859);
    // A parse stopped midway leaves open elements and partial text behind; without this the next
    // root would be taken for a child.
    mOpen.clear();
    for (std::string& text : mTexts)
        text.clear();
}

void OrvXPDMReader::InstallCheckHandlers(XML_Parser parser)
{
    XML_SetElementHandler(parser, StopAtRoot, nullptr);
}

// The user data is the check context here, not the reader as in the parse handlers.
void XMLCALL OrvXPDMReader::StopAtRoot(void* userData, const XML_Char*, const XML_Char**)
{
    auto* context = static_cast<OrvXMLCheckContext*>(userData);
    // XML_FALSE makes the stop final: the parser cannot be resumed, and the parse call reports an
    // error.
    XML_StopParser(context->mpParser, XML_FALSE);
}

int XMLCALL OrvXPDMReader::DeclineEncoding(void*, const XML_Char*, XML_Encoding*)
{
    // Expat asks this handler about encodings it does not know itself; the error status ends the
    // parse.
    return XML_STATUS_ERROR;
}

// The result may point into scratch, so it holds only until that scratch is used again.
std::string_view OrvXPDMReader::Converted(std::string_view text, std::string& scratch) const
{
    if (GetEncoding() == ORV_XML_ENCODING_UTF8)
        return text;
    scratch.clear();
    AppendISO8859(text, scratch);
    return scratch;
}

void XMLCALL OrvXPDMReader::StartElement(void* userData, const XML_Char* name, const XML_Char** attributes)
{
    static_cast<OrvXPDMReader*>(userData)->Start(name, attributes);
}

void XMLCALL OrvXPDMReader::EndElement(void* userData, const XML_Char*)
{
    static_cast<OrvXPDMReader*>(userData)->End();
}

void XMLCALL OrvXPDMReader::CharacterData(void* userData, const XML_Char* data, int length)
{
    auto* reader = static_cast<OrvXPDMReader*>(userData);
    // Text outside the root or inside a skipped element is dropped before it costs any copying.
    if (reader->mOpen.empty() || length <= 0 || reader->mOpen.back().scope == kSkipped)
        return;
    const std::string_view piece(data, static_cast<size_t>(length));
    // Expat may deliver one text in several pieces, so they are appended. The slot belongs to the
    // depth, so text on both sides of a child element is joined: "a", a child, then "c" gives
    // "ac".
    std::string& text = reader->mTexts[reader->mOpen.size() - 1];
    // Blanks and line breaks before any other character are trimmed from
    // the text anyway: the layout between child elements is not kept.
    if (text.empty())
    {
        // Only a piece made up wholly of blanks is dropped; "\n a" is appended whole, its leading
        // blanks included. A tab counts as text.
        size_t at = 0;
        while (at < piece.size() && (piece[at] == ' ' || piece[at] == '\n'))
            ++at;
        if (at == piece.size())
            return;
    }
    if (text.size() >= OrvXPDMDocument::kRoom)
    {
        XML_StopParser(reader->mpParser, XML_FALSE);
        return;
    }
    if (reader->GetEncoding() == ORV_XML_ENCODING_UTF8)
        text.append(piece);
    else
        reader->AppendISO8859(piece, text);
}

void OrvXPDMReader::Start(const XML_Char* name, const XML_Char** attributes)
{
    // A document too large to hold ends the parse as a file that cannot be
    // read whole.
    if (mDocument.IsFull())
    {
        XML_StopParser(mpParser, XML_FALSE);
        return;
    }
    // The root and its direct children both get kRoot here, so the branches below test
    // mOpen.empty() first.
    const Scope outer = mOpen.empty() ? kRoot : mOpen.back().scope;
    // Nothing inside a skipped element is kept: its name is not looked at.
    if (!mOpen.empty() && outer == kSkipped)
    {
        // Skipped elements are pushed too, since End pops one entry for each end tag.
        mOpen.push_back({OrvXPDMDocument::kNone, kSkipped, OrvXPDMDocument::kNone});
        if (mTexts.size() < mOpen.size())
            mTexts.emplace_back();
        return;
    }
    const std::string_view local = Converted(LocalName(name), mNameScratch);
    const OrvXPDMDocument::Kind kind = OrvXPDMDocument::KindOf(local);
    // Lists take their names in any letter case; a name that differs from
    // a kind's in case keeps its own text (kOther).
    const auto named = [&local, kind](OrvXPDMDocument::Kind wanted)
    {
        // "PRODUCT" has kind kOther yet still matches kProduct here, so it joins the products list
        // while Open receives kOther.
        return kind == wanted ||
               (kind == OrvXPDMDocument::kOther && SameNameIgnoringCase(local, OrvXPDMDocument::KindName(wanted)));
    };
    // These defaults stand when no branch below matches, which skips the element with everything
    // inside it.
    OrvXPDMDocument::Element element = OrvXPDMDocument::kNone;
    Scope scope = kSkipped;
    const OrvXPDMDocument::Element father = mOpen.empty() ? OrvXPDMDocument::kNone : mOpen.back().element;
    const OrvXPDMDocument::Element previous = mOpen.empty() ? OrvXPDMDocument::kNone : mOpen.back().lastChild;
    if (mOpen.empty())
    {
        if (named(OrvXPDMDocument::kXPDMXML))
        {
            element = mDocument.Open(father, previous, local, kind, OrvXPDMDocument::kListCount);
            scope = kRoot;
        }
    }
    else if (outer == kRoot)
    {
        if (named(OrvXPDMDocument::kProductStructure))
        {
            element = mDocument.Open(father, previous, local, kind, OrvXPDMDocument::kStructures);
            scope = kStructure;
        }
        else if (named(OrvXPDMDocument::kFile))
        {
            element = mDocument.Open(father, previous, local, kind, OrvXPDMDocument::kFiles);
            scope = kInside;
        }
    }
    else if (outer == kStructure)
    {
        for (const StructureKind& structureKind : kStructureKinds)
        {
            if (named(structureKind.kind))
            {
                element = mDocument.Open(father, previous, local, kind, structureKind.list);
                scope = kInside;
                break;
            }
        }
    }
    else
    {
        // Below a kept element every child is kept, whatever its name, but enters none of the
        // named lists: a Product nested in a Product is not added to kProducts.
        element = mDocument.Open(father, previous, local, kind, OrvXPDMDocument::kListCount);
        scope = kInside;
    }
    if (element != OrvXPDMDocument::kNone)
    {
        // Only kept elements count as siblings: after a kept A and a skipped X, a kept B gets A as
        // its previous.
        if (!mOpen.empty())
            mOpen.back().lastChild = element;
        // Expat passes names and values alternately, ended by a null pointer.
        for (size_t i = 0; attributes != nullptr && attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2)
        {
            // This reuses the scratch that local may point into, so local must not be read from
            // here on.
            const std::string_view attrName = Converted(attributes[i], mNameScratch);
            // Name and value are both in use at AddAttr, hence a scratch for each.
            const std::string_view value = Converted(attributes[i + 1], mValueScratch);
            mDocument.AddAttr(element, attrName, value);
        }
    }
    // Pushed only now, because until here mOpen.back() has to be the parent.
    mOpen.push_back({element, scope, OrvXPDMDocument::kNone});
    if (mTexts.size() < mOpen.size())
        mTexts.emplace_back();
}

void OrvXPDMReader::End()
{
    if (mOpen.empty())
        return;
    const Open open = mOpen.back();
    // The slot must be emptied before the pop, or the next element at this depth would begin with
    // this one's text.
    std::string& text = mTexts[mOpen.size() - 1];
    if (open.element != OrvXPDMDocument::kNone && !text.empty())
        mDocument.SetCData(open.element, text);
    // A text that grew long gives its room back.
    if (text.capacity() > 4096)
        std::string().swap(text);
    else
        text.clear();
    mOpen.pop_back();
}

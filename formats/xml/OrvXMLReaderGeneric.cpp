/*
 * Builds a tree of entities from expat's callbacks. In a read, a start tag pushes an element on
 * the reader's stack and links a new entity below mpCurrentEntity, character data gathers on the
 * top of the stack, and the end tag cleans that text, puts it on the entity and steps both back to
 * the father. The check handlers take another kind of user data and stop the parser at the first
 * start tag. The trace switch and its indentation are static, so readers in one process share
 * them.
 */
#include "formats/xml/OrvXMLReaderGeneric.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "formats/xml/OrvXMLCheckContext.h"
#include "formats/xml/OrvXMLEntity.h"

OrvXMLReaderGeneric::Statics OrvXMLReaderGeneric::smState;

namespace
{

// Line feeds removed, then blanks trimmed at both ends; tabs stay.
void CleanCharData(std::string& text)
{
    // A line feed goes without a blank in its place: "  a\nb c " becomes "  ab c " here and "ab c"
    // after the trimming.
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
    {
        text.clear();
        return;
    }
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, first);
}
} // namespace

OrvXMLReaderGeneric::~OrvXMLReaderGeneric()
{
    DeleteEntities();
}

// The reader's encoding must be settled before this call, because the tree's encoding is recorded
// here, while PXG_CharacterDataHandler asks GetEncoding again for each piece.
void OrvXMLReaderGeneric::InstallParseHandlers(XML_Parser parser)
{
    XML_SetUnknownEncodingHandler(parser, PXG_EncodingHandler, nullptr);
    XML_SetElementHandler(parser, PXG_StartElementHandler, PXG_EndElementHandler);
    XML_SetCharacterDataHandler(parser, PXG_CharacterDataHandler);
    smState.trace = OrvSystemTools::TestSwitchIsSetTo("OrvXMLReaderGeneric");
    // The encoding of the element names and character data; attributes are UTF-8.
    mXMLFile.SetEncoding(GetEncoding() == ORV_XML_ENCODING_UTF8 ? ORV_XML_ENCODING_UTF8 : ORV_XML_ENCODING_ISO8859);
}

void OrvXMLReaderGeneric::InstallCheckHandlers(XML_Parser parser)
{
    XML_SetElementHandler(parser, PXG_StartElementHandlerCheck, PXG_EndElementHandlerCheck);
}

int XMLCALL OrvXMLReaderGeneric::PXG_EncodingHandler(void*, const XML_Char*, XML_Encoding*)
{
    return XML_STATUS_ERROR;
}

OrvXMLEntity* OrvXMLReaderGeneric::CreateEntity(const std::string& name)
{
    return new OrvXMLEntity(name);
}

void OrvXMLReaderGeneric::LinkEntity(OrvXMLEntity* entity)
{
    // mpCurrentEntity is moved last, since until then it still names the father. The second
    // argument of AddEntity is 1 just for an entity linked while none is open.
    if (mpCurrentEntity != nullptr)
    {
        mXMLFile.AddEntity(entity, 0);
        mpCurrentEntity->AddChild(entity);
        entity->SetFather(mpCurrentEntity);
    }
    else
    {
        mXMLFile.AddEntity(entity, 1);
    }
    mpCurrentEntity = entity;
}

void OrvXMLReaderGeneric::CloseEntity()
{
    if (mpCurrentEntity != nullptr)
        mpCurrentEntity = mpCurrentEntity->GetFather();
}

// mAttributePairs never shrinks here, so only its first count entries belong to this element. When
// an element with two attributes follows one with five, the last three pairs are stale; callers
// must pass the count along.
size_t OrvXMLReaderGeneric::CollectAttrs(const XML_Char** attributes)
{
    // The pairs' texts keep their room from element to element.
    std::vector<std::pair<std::string, std::string>>& pairs = mAttributePairs;
    size_t count = 0;
    size_t i = 0;
    for (; attributes != nullptr && attributes[i] != nullptr; i += 2)
    {
        // A name without a value makes i odd, which the test after the loop reports. For {"a",
        // "1", "b", null}, i goes from 2 to 3, and the one complete pair is still returned.
        if (attributes[i + 1] == nullptr)
        {
            ++i;
            break;
        }
        if (count == pairs.size())
            pairs.emplace_back();
        // Names and values as the parser gives them, UTF-8 whatever the
        // document's encoding: a character beyond Latin-1 is kept.
        std::pair<std::string, std::string>& pair = pairs[count++];
        pair.first.assign(attributes[i]);
        pair.second.assign(attributes[i + 1]);
    }
    if (i % 2 != 0)
        OrvQuorel::PrintSevereWarning(
            OrvStringTools::InternalError("PXG_AddAttrs", __LINE__, __FILE__, "Expected an array size of 2*x"));
    return count;
}

void OrvXMLReaderGeneric::PXG_AddAttrs(OrvXMLEntity* entity, const XML_Char** attributes)
{
    const size_t count = CollectAttrs(attributes);
    entity->SetAttrs(mAttributePairs, count);
}

// --------------------------------------------------------------------- trace

void OrvXMLReaderGeneric::TraceLine(const std::string& text)
{
    // The clamp matters because a negative indent cast to size_t would ask for an enormous string.
    OrvQuorel::PrintInfoForced(std::string(static_cast<size_t>(std::max(smState.traceIndent, 0)), ' ') + text);
}

void OrvXMLReaderGeneric::IndentLess()
{
    if (smState.traceIndent > 1)
        smState.traceIndent -= 2;
}

void OrvXMLReaderGeneric::PXG_TraceAttrs(const XML_Char** attributes)
{
    for (int i = 0; attributes != nullptr && attributes[i] != nullptr; ++i)
        TraceLine("Attr[" + std::to_string(i) + "] = >" + attributes[i] + "<");
}

// ------------------------------------------------------------- read handlers

void XMLCALL OrvXMLReaderGeneric::PXG_StartElementHandler(void* userData, const XML_Char* name,
                                                          const XML_Char** attributes)
{
    auto* reader = static_cast<OrvXMLReaderGeneric*>(userData);
    if (smState.trace != 0)
    {
        // Two steps in and one back leave the indent two deeper, until the end handler takes that
        // back.
        IndentMore();
        TraceLine("PXG_StartElementHandler      [" + StripNamespace(name) + "]");
        IndentMore();
        PXG_TraceAttrs(attributes);
        IndentLess();
    }
    const OrvXMLReaderElement* element = reader->PushElement(name);
    // The entity is made with its attributes at once: one block each.
    const size_t count = reader->CollectAttrs(attributes);
    auto* entity = new OrvXMLEntity(StripNamespace(element->mName), reader->mAttributePairs, count);
    reader->LinkEntity(entity);
}

void XMLCALL OrvXMLReaderGeneric::PXG_EndElementHandler(void* userData, const XML_Char* name)
{
    auto* reader = static_cast<OrvXMLReaderGeneric*>(userData);
    std::deque<OrvXMLReaderElement*>& stack = reader->GetElementStack();
    if (!stack.empty())
    {
        std::string& text = stack.back()->mCharData;
        CleanCharData(text);
        // An element's text gathers around its children: "x" before a child and "y" after it give
        // "xy". Text of nothing but blanks and line feeds is empty by now and sets no attribute.
        if (reader->mpCurrentEntity != nullptr && !text.empty())
        {
            reader->mpCurrentEntity->SetAttr(OrvXMLEntity::kCDataAttr, text);
            if (smState.trace != 0)
            {
                IndentMore();
                TraceLine("PXG_EndElementHandler        [" + text + "]");
                IndentLess();
            }
        }
    }
    // Both steps undo what the start handler did, which keeps the element stack and
    // mpCurrentEntity at the same depth. The text above refers into the top element, so it is
    // copied to the entity before the pop.
    reader->CloseEntity();
    reader->PopElement();
    if (smState.trace != 0)
    {
        TraceLine("PXG_EndElementHandler        [" + StripNamespace(name) + "]");
        IndentLess();
    }
}

void XMLCALL OrvXMLReaderGeneric::PXG_CharacterDataHandler(void* userData, const XML_Char* data, int length)
{
    auto* reader = static_cast<OrvXMLReaderGeneric*>(userData);
    std::deque<OrvXMLReaderElement*>& stack = reader->GetElementStack();
    if (stack.empty() || length <= 0)
        return;
    // Expat may hand over one text in several pieces, so each is appended and the cleaning waits
    // for the end tag.
    const std::string_view piece(data, static_cast<size_t>(length));
    if (reader->GetEncoding() == ORV_XML_ENCODING_UTF8)
        stack.back()->mCharData.append(piece);
    else
        reader->AppendISO8859(piece, stack.back()->mCharData);
}

// ------------------------------------------------------------ check handlers

void XMLCALL OrvXMLReaderGeneric::PXG_StartElementHandlerCheck(void* userData, const XML_Char* name,
                                                               const XML_Char** attributes)
{
    auto* context = static_cast<OrvXMLCheckContext*>(userData);
    if (smState.trace != 0)
    {
        IndentMore();
        TraceLine(std::string("PXG_StartElementHandlerCheck [") + name + "]");
        IndentMore();
        PXG_TraceAttrs(attributes);
        IndentLess();
    }
    context->mpReader->PushElement(name);
    // XML_FALSE makes the stop final: the parse call returns an error, and the rest of the
    // document is not read.
    XML_StopParser(context->mpParser, XML_FALSE);
}

void XMLCALL OrvXMLReaderGeneric::PXG_EndElementHandlerCheck(void* userData, const XML_Char* name)
{
    auto* context = static_cast<OrvXMLCheckContext*>(userData);
    if (smState.trace != 0)
    {
        TraceLine(std::string("PXG_EndElementHandlerCheck   [") + name + "]");
        IndentLess();
    }
    // This can still run after the stop, because expat reports the end of an empty element even
    // when its start handler stopped the parser.
    context->mpReader->PopElement();
}

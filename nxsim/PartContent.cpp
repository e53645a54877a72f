/*
 * Presents the records of a loaded part as session objects: expressions, features, drawings, views
 * and sheets. The wrappers hold no copy of the data, only the owning part and an index into one of
 * its record lists, so a getter reads the record afresh and a setter writes straight into it.
 * ContentOf builds the set on the first request and keeps it in the part's live data; FeatureOf
 * goes the other way, from a tag to the record. Many calls first ask the Simulator for a fault of
 * the part and turn it into an exception, a null or a changed answer.
 */
#include "nxsim/PartContent.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "nxsim/BasePart.h"
#include "nxsim/ComponentAssembly.h"
#include "nxsim/NXException.h"
#include "nxsim/PartFile.h"
#include "nxsim/Simulator.h"

namespace NXOpen
{

// The index is the place in the part's expression records and is not checked later. Removing or
// reordering those records while the object lives would make it show another expression or read
// past the end.
Expression::Expression(BasePart* owner, std::size_t index) : m_owner(owner), m_index(index) {}

const nxsim::ExpressionRecord& Expression::Record() const
{
    return m_owner->Record().expressions[m_index];
}
NXString Expression::Name() const
{
    return NXString(Record().name);
}

// Asks for a fault of the given kind for this part and this expression name, and throws with the
// fault's first argument as message. Without such a fault it returns and the getter goes on.
void Expression::ThrowOnReadFault(const char* kind) const
{
    if (const nxsim::Fault* f = nxsim::Simulator::Get().TakeFor(kind, m_owner->FullPath().str(), Record().name))
    {
        throw NXException(f->args.empty() ? "" : f->args[0]);
    }
}

NXString Expression::Type() const
{
    ThrowOnReadFault("expression-read-throws");
    return NXString(Record().type);
}
NXString Expression::Equation() const
{
    // The right-hand side comes from RightHandSide, so an "expression-read-throws" fault surfaces
    // here too, although this method does not ask for it itself.
    return NXString(Record().name + "=" + RightHandSide().str());
}
NXString Expression::RightHandSide() const
{
    ThrowOnReadFault("expression-read-throws");
    const nxsim::ExpressionRecord& record = Record();
    // A formula 5 with the comment width reads "5 //width", the form SetRightHandSide takes apart
    // again.
    return NXString(record.comment.empty() ? record.formula : record.formula + " //" + record.comment);
}
bool Expression::IsVisible() const
{
    return Record().visible;
}
BasePart* Expression::OwningPart()
{
    return m_owner;
}

namespace
{
// The value NX derives from a literal formula; false for a formula it computes.
bool LiteralValue(const std::string& formula, std::string& value)
{
    // Quoted text is a literal only when the first quote after the opening one is the last
    // character: "abc" gives abc, while "a"+"b" has a quote in between and counts as computed.
    if (formula.size() >= 2 && formula.front() == '"' && formula.back() == '"' &&
        formula.find('"', 1) == formula.size() - 1)
    {
        value = formula.substr(1, formula.size() - 2);
        return true;
    }
    // Logical literals are stored as 1 and 0, the form BooleanValue and IntegerValue can both
    // read.
    if (formula == "true" || formula == "false")
    {
        value = formula == "true" ? "1" : "0";
        return true;
    }
    char* end = nullptr;
    std::strtod(formula.c_str(), &end);
    // The number must use up the whole formula: 12.5 is a literal, but for 5*2 strtod stops at the
    // asterisk, so it is not. The value keeps the formula's own spelling.
    if (!formula.empty() && end != nullptr && *end == '\0')
    {
        value = formula;
        return true;
    }
    return false;
}
} // namespace

// Checks everything before it writes: a fault or a formula that is refused leaves the record and
// the modified state of the part as they were.
void Expression::SetRightHandSide(const NXString& rightHandSide)
{
    if (const nxsim::Fault* f =
            nxsim::Simulator::Get().TakeFor("expression-set-throws", m_owner->FullPath().str(), Record().name))
    {
        throw NXException(f->args.empty() ? "" : f->args[0]);
    }
    const std::string text = rightHandSide.str();
    const std::size_t commentAt = text.find(" //");
    // Without a comment mark commentAt is npos, and substr then takes the whole text as the
    // formula.
    const std::string formula = text.substr(0, commentAt);
    if (formula.empty() || std::count(formula.begin(), formula.end(), '"') % 2 != 0)
    {
        throw NXException("Data error");
    }
    nxsim::ExpressionRecord& record = m_owner->Record().expressions[m_index];
    record.formula = formula;
    // A text without the mark keeps the old comment, so changing only the formula does not lose
    // it. The 3 skips the blank and the two slashes.
    if (commentAt != std::string::npos)
    {
        record.comment = text.substr(commentAt + 3);
    }
    std::string value;
    // Only a literal updates the value and makes it readable. Nothing is evaluated here, so after
    // a computed formula such as a+1 the value and the readable flag stay as they were.
    if (LiteralValue(formula, value))
    {
        record.value = value;
        record.readable = true;
    }
    m_owner->MarkModified();
}

// Replaces the comment alone, without the formula checks of SetRightHandSide; an empty comment
// makes RightHandSide show the bare formula.
void Expression::EditComment(const NXString& comment)
{
    if (const nxsim::Fault* f =
            nxsim::Simulator::Get().TakeFor("expression-comment-throws", m_owner->FullPath().str(), Record().name))
    {
        throw NXException(f->args.empty() ? "" : f->args[0]);
    }
    nxsim::ExpressionRecord& record = m_owner->Record().expressions[m_index];
    record.comment = comment.str();
    m_owner->MarkModified();
}

// The common source of the typed getters. An unreadable expression throws before the fault is
// asked for. The reference points into the record and follows later changes to it.
const std::string& Expression::Value() const
{
    if (!Record().readable)
    {
        throw NXException("Cannot evaluate expression >" + Record().name + "<", UF_err_bad_parameter);
    }
    ThrowOnReadFault("expression-value-throws");
    return Record().value;
}

NXString Expression::StringValue() const
{
    return NXString(Value());
}

double Expression::GetValueUsingUnits(UnitsOption /*option*/) const
{
    // The option has no effect: the stored text is converted as it stands. Text that does not
    // start with a number gives 0 instead of an exception.
    return std::atof(Value().c_str());
}

int Expression::IntegerValue() const
{
    // Conversion stops at the first character that is no digit, so 12.7 gives 12.
    return std::atoi(Value().c_str());
}

bool Expression::BooleanValue() const
{
    const std::string& value = Value();
    // Both spellings count, since a literal set here is stored as 1 while a value read from a file
    // may be the word.
    return value == "1" || value == "true";
}

ExpressionCollection::ExpressionCollection(BasePart* owner) : m_owner(owner) {}
ExpressionCollection::iterator ExpressionCollection::begin() const
{
    return m_expressions.begin();
}
ExpressionCollection::iterator ExpressionCollection::end() const
{
    return m_expressions.end();
}
void ExpressionCollection::Add(Expression* expression)
{
    m_expressions.push_back(expression);
}

Expression* ExpressionCollection::FindObject(const NXString& name) const
{
    // Compares names exactly, case included, in record order; of two expressions with the same
    // name the first is returned.
    for (Expression* e : m_expressions)
    {
        if (e->Name().str() == name.str())
        {
            return e;
        }
    }
    throw NXException("No object found with this name: " + name.str());
}

std::vector<Expression*> ExpressionCollection::GetVisibleExpressions() const
{
    if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("expressions-throw", m_owner->FullPath().str()))
    {
        throw NXException(f->args.empty() ? "" : f->args[0]);
    }
    std::vector<Expression*> visible;
    for (Expression* e : m_expressions)
    {
        if (e->IsVisible())
        {
            visible.push_back(e);
        }
    }
    return visible;
}

std::vector<NXString> ExpressionCollection::GetInterpartReferences() const
{
    if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("expressions-throw", m_owner->FullPath().str()))
    {
        throw NXException(f->args.empty() ? "" : f->args[0]);
    }
    std::vector<NXString> references;
    for (const std::string& text : m_owner->Record().interpartReferences)
    {
        references.emplace_back(text);
    }
    return references;
}

DraftingView::DraftingView(BasePart* owner, std::size_t index) : m_owner(owner), m_index(index) {}
NXString DraftingView::Name() const
{
    return NXString(m_owner->Record().views[m_index].name);
}
namespace
{
void ThrowOnDrawingFault(BasePart* owner)
{
    // Shared by the views and the sheets. The fault is looked up by the part's path alone, so it
    // is not tied to one view or sheet.
    if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("drawing-read-throws", owner->FullPath().str()))
    {
        throw NXException(f->args.empty() ? "" : f->args[0]);
    }
}
} // namespace

bool DraftingView::IsOutOfDate() const
{
    ThrowOnDrawingFault(m_owner);
    return m_owner->Record().views[m_index].outOfDate;
}
bool DraftingView::IsBroken() const
{
    ThrowOnDrawingFault(m_owner);
    // Either fault reports the view as broken without touching its record. The second is asked for
    // only when the first does not apply.
    if (nxsim::Simulator::Get().CallsPast("view-breaks-after", m_owner->FullPath().str()) ||
        nxsim::Simulator::Get().Take("view-broken", m_owner->FullPath().str()) != nullptr)
    {
        return true;
    }
    return m_owner->Record().views[m_index].broken;
}

SectionLine::SectionLine(BasePart* owner) : m_owner(owner) {}
BasePart* SectionLine::OwningPart()
{
    return m_owner;
}

DrawingSheet::DrawingSheet(BasePart* owner, std::size_t index) : m_owner(owner), m_index(index) {}
NXString DrawingSheet::Name() const
{
    return NXString(m_owner->Record().drawings[m_index].name);
}
bool DrawingSheet::IsOutOfDate() const
{
    ThrowOnDrawingFault(m_owner);
    return m_owner->Record().drawings[m_index].outOfDate;
}
BasePart* DrawingSheet::OwningPart()
{
    return m_owner;
}
BasePart* DraftingView::OwningPart()
{
    return m_owner;
}

DraftingViewCollection::iterator DraftingViewCollection::begin() const
{
    return m_views.begin();
}
DraftingViewCollection::iterator DraftingViewCollection::end() const
{
    return m_views.end();
}
std::vector<DraftingView*> DraftingViewCollection::ToArray() const
{
    return m_views;
}
void DraftingViewCollection::Add(DraftingView* view)
{
    m_views.push_back(view);
}

} // namespace NXOpen

namespace nxsim
{

ContentObject::ContentObject(NXOpen::BasePart* owner, int type, std::size_t index)
    : m_owner(owner), m_type(type), m_index(index)
{
}
int ContentObject::Type() const
{
    return m_type;
}
std::size_t ContentObject::Index() const
{
    return m_index;
}
NXOpen::BasePart* ContentObject::OwningPart()
{
    return m_owner;
}

// Creates the objects in a fixed order, and other code relies on it: m_objects is the cycling
// order, and the sheets come last because they point to views that must exist by then. The part's
// record must be filled before this runs.
PartContent::PartContent(NXOpen::BasePart* owner) : m_owner(owner), m_expressionCollection(owner)
{
    // Tags are taken in cycling order, so the same file gives the same tags.
    const PartRecord& record = owner->Record();
    for (std::size_t i = 0; i < record.expressions.size(); ++i)
    {
        m_expressions.push_back(std::make_unique<NXOpen::Expression>(owner, i));
        m_expressionCollection.Add(m_expressions.back().get());
        m_objects.push_back(m_expressions.back().get());
    }
    for (std::size_t i = 0; i < record.features.size(); ++i)
    {
        // The transform is created right after its feature, with the same index. A feature without
        // one still adds a null entry, which keeps both lists parallel for TransformOf. Transforms
        // are not put into m_objects.
        m_features.push_back(std::make_unique<ContentObject>(owner, kContentFeature, i));
        m_objects.push_back(m_features.back().get());
        m_transforms.emplace_back(record.features[i].transform == "none"
                                      ? nullptr
                                      : std::make_unique<ContentObject>(owner, kContentLinkTransform, i));
    }
    for (std::size_t i = 0; i < record.drawings.size(); ++i)
    {
        m_drawings.push_back(std::make_unique<ContentObject>(owner, kContentDrawing, i));
        m_objects.push_back(m_drawings.back().get());
    }
    for (std::size_t i = 0; i < record.views.size(); ++i)
    {
        m_views.push_back(std::make_unique<NXOpen::DraftingView>(owner, i));
        m_viewCollection.Add(m_views.back().get());
        m_objects.push_back(m_views.back().get());
    }
    // A drawing gets a second object here, a sheet with its views and section lines. The sheets
    // are not part of the cycled objects.
    for (std::size_t i = 0; i < record.drawings.size(); ++i)
    {
        auto sheet = std::make_unique<NXOpen::DrawingSheet>(owner, i);
        // Views are matched by the sheet's id. A view that names no sheet is left out first, so it
        // cannot match a drawing whose id is empty too.
        for (std::size_t v = 0; v < record.views.size(); ++v)
            if (!record.views[v].sheet.empty() && record.views[v].sheet == record.drawings[i].id)
                sheet->m_views.Add(m_views[v].get());
        // The record holds only the number of section lines, so that many objects without data of
        // their own are made. The sheet owns them and its collection lists plain pointers.
        for (int l = 0; l < record.drawings[i].sectionLines; ++l)
        {
            sheet->m_ownedLines.push_back(std::make_unique<NXOpen::SectionLine>(owner));
            sheet->m_sectionLines.m_lines.push_back(sheet->m_ownedLines.back().get());
        }
        // The plain pointer is listed before the move, which leaves the local pointer null.
        m_sheetCollection.m_sheets.push_back(sheet.get());
        m_sheets.push_back(std::move(sheet));
    }
}

PartContent::~PartContent() = default;

NXOpen::ExpressionCollection* PartContent::Expressions()
{
    // Callers must expect null here, in contrast to DraftingViews and DrawingSheets.
    if (Simulator::Get().Take("no-expressions", m_owner->FullPath().str()) != nullptr)
    {
        return nullptr;
    }
    return &m_expressionCollection;
}

NXOpen::DraftingViewCollection* PartContent::DraftingViews()
{
    return &m_viewCollection;
}
NXOpen::DrawingSheetCollection* PartContent::DrawingSheets()
{
    return &m_sheetCollection;
}
const std::vector<NXOpen::TaggedObject*>& PartContent::Objects() const
{
    return m_objects;
}

// Checks the kind and the index but not the part, so the feature must come from this same content.
ContentObject* PartContent::TransformOf(const ContentObject* feature) const
{
    if (feature == nullptr || feature->Type() != kContentFeature || feature->Index() >= m_transforms.size())
    {
        return nullptr;
    }
    return m_transforms[feature->Index()].get();
}

// The content is built once and then reused for as long as the record keeps it. Records added to
// the part's lists afterwards get no object of their own.
PartContent& ContentOf(NXOpen::BasePart* part)
{
    PartRecord& record = part->Record();
    if (!record.live.objects)
    {
        record.live.objects = std::make_shared<PartContent>(part);
    }
    return *record.live.objects;
}

const FeatureRecord* FeatureOf(tag_t tag, NXOpen::BasePart** owner)
{
    // The cast gives null for an object of another class as well as for no object, and the kind
    // then rules out drawings and transforms, which share the class.
    auto* object = dynamic_cast<ContentObject*>(NXOpen::NXObjectManager::Get(tag));
    if (object == nullptr || object->Type() != kContentFeature || object->OwningPart() == nullptr)
    {
        return nullptr;
    }
    const std::vector<FeatureRecord>& features = object->OwningPart()->Record().features;
    if (object->Index() >= features.size())
    {
        return nullptr;
    }
    // The owner is written only on success; on null the caller's variable keeps its value. The
    // returned pointer goes into the part's feature list and is valid only while that list does
    // not change.
    if (owner != nullptr)
    {
        *owner = object->OwningPart();
    }
    return &features[object->Index()];
}

} // namespace nxsim

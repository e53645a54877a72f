#pragma once
// The content of a loaded part as NX objects: expressions with their interpart
// references, the objects UF cycles (features and WAVE links, drawings,
// drafting views). Built from the part's records at first use; every change
// writes through to the records, so a save keeps it.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "nxsim/NXObject.h"
#include "nxsim/PartRecord.h"

namespace NXOpen
{

class BasePart;
namespace Assemblies
{
class Component;
}

class Expression : public NXObject
{
public:
    // How GetValueUsingUnits reads a number: in the base units of the part.
    enum UnitsOption
    {
        UnitsOptionBase = 0,
        UnitsOptionExpression = 1
    };

    Expression(BasePart* owner, std::size_t index);
    NXString Name() const;
    // Type, Equation and RightHandSide throw under the fault "expression-read-throws".
    NXString Type() const;
    // "name=right hand side", as NX shows the expression.
    NXString Equation() const;
    // The formula, then " //" and the comment when there is one.
    NXString RightHandSide() const;
    // Replaces the formula, and the comment when the text holds " //"; a literal
    // formula (quoted text, number, true/false) gives the value. Throws "Data error"
    // for an empty formula or one with an odd number of double quotes.
    void SetRightHandSide(const NXString& rightHandSide);
    void EditComment(const NXString& comment);
    // The value getters throw when NX refuses to deliver the value.
    NXString StringValue() const;
    double GetValueUsingUnits(UnitsOption option) const;
    int IntegerValue() const;
    bool BooleanValue() const;
    bool IsVisible() const;
    BasePart* OwningPart() override;

private:
    const nxsim::ExpressionRecord& Record() const;
    void ThrowOnReadFault(const char* kind) const;
    const std::string& Value() const;
    BasePart* m_owner;
    std::size_t m_index;
};

class ExpressionCollection
{
public:
    typedef std::vector<Expression*>::const_iterator iterator;
    explicit ExpressionCollection(BasePart* owner);
    iterator begin() const;
    iterator end() const;
    // Throws when the part has no expression of that name.
    Expression* FindObject(const NXString& name) const;
    // Throw NXException under the fault "expressions-throw".
    std::vector<Expression*> GetVisibleExpressions() const;
    std::vector<NXString> GetInterpartReferences() const;

    void Add(Expression* expression);

private:
    BasePart* m_owner;
    std::vector<Expression*> m_expressions;
};

class DraftingView : public NXObject
{
public:
    DraftingView(BasePart* owner, std::size_t index);
    NXString Name() const;
    // Both throw under the fault "drawing-read-throws".
    bool IsOutOfDate() const;
    bool IsBroken() const;
    BasePart* OwningPart() override;

private:
    BasePart* m_owner;
    std::size_t m_index;
};

class DraftingViewCollection
{
public:
    typedef std::vector<DraftingView*>::const_iterator iterator;
    iterator begin() const;
    iterator end() const;
    std::vector<DraftingView*> ToArray() const;

    void Add(DraftingView* view);

private:
    std::vector<DraftingView*> m_views;
};

class SectionLine : public NXObject
{
public:
    explicit SectionLine(BasePart* owner);
    BasePart* OwningPart() override;

private:
    BasePart* m_owner;
};

class SectionLineCollection
{
public:
    typedef std::vector<SectionLine*>::const_iterator iterator;
    iterator begin() const { return m_lines.begin(); }
    iterator end() const { return m_lines.end(); }
    std::vector<SectionLine*> m_lines;
};

// A drawing sheet: a "drawing" record, with the views whose sheet is its id.
class DrawingSheet : public NXObject
{
public:
    DrawingSheet(BasePart* owner, std::size_t index);
    NXString Name() const;
    // Throws under the fault "drawing-read-throws".
    bool IsOutOfDate() const;
    DraftingViewCollection* SheetDraftingViews() { return &m_views; }
    SectionLineCollection* SheetSectionLines() { return &m_sectionLines; }
    BasePart* OwningPart() override;

private:
    friend class nxsim::PartContent;
    BasePart* m_owner;
    std::size_t m_index;
    DraftingViewCollection m_views;
    SectionLineCollection m_sectionLines;
    std::vector<std::unique_ptr<SectionLine>> m_ownedLines;
};

class DrawingSheetCollection
{
public:
    typedef std::vector<DrawingSheet*>::const_iterator iterator;
    iterator begin() const { return m_sheets.begin(); }
    iterator end() const { return m_sheets.end(); }
    std::vector<DrawingSheet*> m_sheets;
};

} // namespace NXOpen

namespace nxsim
{

// UF object kinds of the stand-in (UF_OBJ_cycle_*); drawings keep NX's number.
enum ContentObjectType
{
    kContentExpression = 7,
    kContentView = 60,
    kContentDrawing = 62,
    kContentFeature = 205,
    kContentLinkTransform = 1000
};

// A feature, drawing or link transform as UF sees it.
class ContentObject : public NXOpen::NXObject
{
public:
    ContentObject(NXOpen::BasePart* owner, int type, std::size_t index);
    int Type() const;
    std::size_t Index() const;
    NXOpen::BasePart* OwningPart() override;

private:
    NXOpen::BasePart* m_owner;
    int m_type;
    std::size_t m_index;
};

class PartContent
{
public:
    explicit PartContent(NXOpen::BasePart* owner);
    ~PartContent();
    PartContent(const PartContent&) = delete;
    PartContent& operator=(const PartContent&) = delete;

    // Null under the fault "no-expressions".
    NXOpen::ExpressionCollection* Expressions();
    NXOpen::DraftingViewCollection* DraftingViews();
    NXOpen::DrawingSheetCollection* DrawingSheets();
    // Every UF object of the part in cycling order: expressions, features, drawings, views.
    const std::vector<NXOpen::TaggedObject*>& Objects() const;
    // The transform object of a link feature; null when the link has none.
    ContentObject* TransformOf(const ContentObject* feature) const;

private:
    NXOpen::BasePart* m_owner;
    std::vector<std::unique_ptr<NXOpen::Expression>> m_expressions;
    std::vector<std::unique_ptr<ContentObject>> m_features;
    std::vector<std::unique_ptr<ContentObject>> m_transforms; // parallel to m_features, may be null
    std::vector<std::unique_ptr<ContentObject>> m_drawings;
    std::vector<std::unique_ptr<NXOpen::DraftingView>> m_views;
    std::vector<NXOpen::TaggedObject*> m_objects;
    NXOpen::ExpressionCollection m_expressionCollection;
    NXOpen::DraftingViewCollection m_viewCollection;
    std::vector<std::unique_ptr<NXOpen::DrawingSheet>> m_sheets;
    NXOpen::DrawingSheetCollection m_sheetCollection;
};

// The content of a loaded part, built at first use.
PartContent& ContentOf(NXOpen::BasePart* part);
// The feature record of a UF object; null when the tag is no feature.
const FeatureRecord* FeatureOf(tag_t tag, NXOpen::BasePart** owner = nullptr);

} // namespace nxsim

/*
 * Gives a part access to its NX content, namely components, reference sets, component arrays,
 * expressions, constraints and PMI, and writes that content to the log. Most methods take the NX
 * object behind the part's handle, let the object manager supply a wrapper for it and hand back
 * wrappers or lists of them. The component tree is reached through the root component, which comes
 * from a stored handle or, for a fully loaded part, from the component assembly. Lists of
 * children, constraints and annotations are new objects that the caller tidies, while expressions
 * and referencing components sit in members that the next call refills. InstallHooks has to run
 * before parts and components are wrapped, because it plugs in the factories the manager needs.
 */
#include "nxwrapper/ORVNXPart.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

#include "nxsim/NXOpen.h"
#include "nxsim/Annotations.h"
#include "nxsim/PartContent.h"
#include "nxwrapper/ORVNXAnnotation.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXComponentAssembly.h"
#include "nxwrapper/ORVNXConstraint.h"
#include "nxwrapper/ORVNXDrawing.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXExpression.h"
#include "nxwrapper/ORVNXLoadOptions.h"
#include "nxwrapper/ORVNXMotion.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXOptionManager.h"
#include "nxwrapper/ORVNXPartHelpers.h"
#include "nxwrapper/ORVNXPartSaveStatus.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

using namespace ORVNXPartHelpers;

namespace
{

// The managed component or component-assembly wrapper of an NX object; null (with an
// error line) while no wrapper class for it is plugged into the object manager, whose
// factory would otherwise end the run.
ORVNXObject* ComponentWrapper(void* handle, ORV_NXOBJECT_CLASSID classId)
{
    // Get returns a reference and so cannot say "no wrapper"; this test turns that case into a
    // null pointer. The callers' dynamic_cast passes the null on, so they need one test for both a
    // missing factory and a wrapper of another class.
    if (!ORVNXObjectManager::GetHooks().create[classId])
    {
        ORVNXSysUtils_LogError("No wrapper class for " + ORVNXObject::GetClassIdAsString(classId) + " objects");
        return nullptr;
    }
    return &ORVNXObjectManager::GetInstance().Get(handle, classId);
}

// A negative indent gives an empty string; cast to size_t without the test it would become a huge
// length. An indent of 3 gives three blanks, -1 gives none.
std::string PartBlanks(int indent)
{
    return std::string(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
}

} // namespace

// A stored handle wins over the load status, so a partly loaded part still has a root while one is
// stored. Otherwise the component assembly of a fully loaded part is asked, and its answer is not
// stored here, so the next call asks again. Null means not fully loaded, no assembly, or an
// assembly without a root.
void* ORVNXPart::GetRootComponentHandle()
{
    if (m_pRootComponentHandle)
        return m_pRootComponentHandle;
    if (GetLoadStatus() == ORV_NXPART_LOAD_STATUS_FULL)
    {
        // The assembly handle is null when the part guard fails or the part has no handle, hence
        // the test before RootComponent is called.
        auto* assembly = static_cast<NXOpen::Assemblies::ComponentAssembly*>(GetComponentAssemblyHandle());
        return assembly ? assembly->RootComponent() : nullptr;
    }
    ORVNXSysUtils_LogTrace("", "Cannot get root component of part >" + ShortCharacteristicName() +
                                   "< which is not fully loaded, loadstat = " + GetLoadStatusAsString());
    return nullptr;
}

// ============================================================ children, assembly, reference sets, patterns

ORVNXComponent* ORVNXPart::GetRootComponent()
{
    if (PartGuardFails("ORVNXPart::GetRootComponent"))
        return nullptr;
    void* root = GetRootComponentHandle();
    // Once a root handle exists, the wrapper's outcome is returned directly: a null from here
    // means a wrapper problem, not a part without components, and skips the trace line below.
    if (root)
        return dynamic_cast<ORVNXComponent*>(ComponentWrapper(root, ORV_NXOBJECT_CLASSID_NXCOMPONENT));
    // Most parts have no components: the line is made only where it is written.
    const std::string name = ShortCharacteristicName();
    if (ORVNXSysUtils_GetLogLevel() > 4)
        ORVNXSysUtils_LogTrace("ORVNXPart::GetRootComponent", "Cannot retrieve root component from >" + name + "<");
    return nullptr;
}

// Returns the managed wrapper of the part's component assembly and renames it on each successful
// call, so that the name follows the part's current characteristic name.
ORVNXComponentAssembly* ORVNXPart::GetComponentAssembly()
{
    if (PartGuardFails("ORVNXPart::GetComponentAssembly"))
        return nullptr;
    void* handle = GetComponentAssemblyHandle();
    auto* assembly =
        handle ? dynamic_cast<ORVNXComponentAssembly*>(ComponentWrapper(handle, ORV_NXOBJECT_CLASSID_NXCOMPASSY))
               : nullptr;
    if (assembly)
    {
        assembly->SetName("ComponentAssembly of " + ShortCharacteristicName());
        return assembly;
    }
    // A handle without a usable wrapper returns quietly, since ComponentWrapper has already logged
    // a missing factory. The error below is kept for a part that has no component assembly at all.
    if (handle)
        return nullptr;
    ORVNXSysUtils_LogError("Cannot retrieve component assembly from >" + Name() + "<");
    return nullptr;
}

void* ORVNXPart::GetComponentAssemblyHandle()
{
    if (PartGuardFails("ORVNXPart::GetComponentAssemblyHandle"))
        return nullptr;
    void* handle = GetHandle(1);
    return handle ? AsPart(handle)->ComponentAssembly() : nullptr;
}

// After this, GetRootComponentHandle asks the component assembly again, which works for a fully
// loaded part; for any other part it returns null until a handle is stored anew.
void ORVNXPart::ResetRootComponentHandle()
{
    m_pRootComponentHandle = nullptr;
}

ORVNXObject* ORVNXPart::GetDirectChild(int index, ORV_NXOBJECT_CHILDTYPE childType)
{
    ORVNXComponent* root = GetRootComponent();
    return root ? root->GetDirectChild(index, childType) : nullptr;
}

// The result 0 stands both for a root without children and for a part whose root component cannot
// be had.
int ORVNXPart::GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE childType)
{
    ORVNXComponent* root = GetRootComponent();
    return root ? root->GetNumDirectChildren(childType) : 0;
}

// Builds a new list of the direct children, seen as parts, as instances or as local occurrences.
// The list comes into being with the first accepted child, so null means "none" as well as
// "refused", and callers must test for it. The caller releases a non-null list with
// ORVNXObjectList::Tidy, as HasDirectPartChildOfType does.
ORVNXObjectList* ORVNXPart::GetDirectChildren(ORV_NXOBJECT_CHILDTYPE childType)
{
    const char* const context = "ORVNXPart::GetDirectChildren";
    if (PartGuardFails(context))
        return nullptr;
    ORVNXComponent* root = GetRootComponent();
    if (!root)
        return nullptr;
    // The root is looked up before the type is checked, so a part without a root component returns
    // without this info line, whatever its type.
    if (!IsProduct() && !IsDrawing() && !IsPart())
    {
        ORVNXSysUtils_LogInfo(std::string(context) + " only works for products/drawings/geo-parts");
        return nullptr;
    }
    ORVNXObjectList* result = nullptr;
    // This intermediate list belongs to this method. The loop below therefore leaves a child with
    // continue and not with return, so that TidyChildrenList is reached.
    ORVNXComponentList* children = root->GetDirectChildren();
    const int count = children ? children->mCount : 0;
    const std::string ownName = CharacteristicName();
    for (int i = 0; i < count; ++i)
    {
        ORVNXComponent* occurrence = children->mOccurrences[i];
        ORVNXObject* entry = nullptr;
        // Inside this switch, break leads on to the Add below, while continue drops the child and
        // goes to the next one.
        switch (childType)
        {
        case ORV_NXOBJECT_CHILDTYPE_NXPART:
        {
            // The prototype is the part behind the occurrence. It can be missing, and such a child
            // is traced and left out instead of being added as a null entry.
            entry = occurrence ? occurrence->GetPrototype() : nullptr;
            if (!entry)
            {
                ORVNXSysUtils_LogTrace(context, "Owner part for child component >" +
                                                    (occurrence ? occurrence->CharacteristicName() : std::string()) +
                                                    " < == NULL");
                continue;
            }
            const std::string childName = entry->CharacteristicName();
            // A child with the same characteristic name as this part would make the part its own
            // child, and a walk down the part tree would come back to it. The filter applies to
            // the part view alone; the instance and occurrence views keep such a child.
            if (childName == ownName)
            {
                ORVNXSysUtils_LogError("NOT adding 'in-place' child >" + childName +
                                       " < to the list of instance children");
                continue;
            }
            ORVNXSysUtils_LogTrace(context, "Adding >" + childName + " < to the list of instance children");
            break;
        }
        // Instances and occurrences are parallel arrays: index i names the same child in both.
        case ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_INST: entry = children->mInstances[i]; break;
        case ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL: entry = occurrence; break;
        // The type is judged once per child. An unsupported type with three children logs three
        // errors and returns null, and without children it logs nothing.
        default:
            ORVNXSysUtils_LogError(std::string(context) + " childType " + GetChildTypeAsString(childType) +
                                   " is not supported");
            continue;
        }
        if (!result)
            result = new ORVNXObjectList();
        result->Add(entry);
    }
    ORVNXComponent::TidyChildrenList(children);
    // This is a hint for the log; the list is returned unchanged.
    if (result && result->Size() > 0 && IsPart())
        ORVNXSysUtils_LogWarning(ownName + " is classified as a GEO-PRT, but shows " + std::to_string(result->Size()) +
                                 " child(ren) - this may be okay for non-geometric components");
    return result;
}

// Returns the number of matching children, which also serves as a truth value. No child list, for
// whatever reason, counts as 0.
int ORVNXPart::HasDirectPartChildOfType(ORV_NXPART_TYPE partType)
{
    ORVNXObjectList* children = GetDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXPART);
    if (!children)
        return 0;
    int count = 0;
    for (std::uint64_t i = 0; i < children->Size(); ++i)
    {
        ORVNXObject* child = children->Get(i);
        // The class id is compared first because static_cast does not check the object's real
        // type.
        if (child && child->GetClassId() == ORV_NXOBJECT_CLASSID_NXPART &&
            static_cast<ORVNXPart*>(child)->GetBestType() == partType)
            ++count;
    }
    ORVNXObjectList::Tidy(children);
    return count;
}

// Finds the wrapped component occurrences whose prototype is this part, either through the
// manager's index by prototype tag or by walking all component wrappers. The result is a reference
// to a member: the next call on the same part clears it, so a caller that needs the entries longer
// has to copy them.
ORVNXObjectList& ORVNXPart::GetReferencingComponents()
{
    // Collected anew on every call: components wrapped after an earlier call must count too.
    m_referencingComponentsCollected = 1;
    m_referencingComponents.Clear();
    const ORVNXObjectManager::Hooks& hooks = ORVNXObjectManager::GetHooks();
    // Both hooks are needed to recognise an occurrence and to find its prototype; while either is
    // missing, the list stays empty.
    if (!hooks.isOccurrence || !hooks.getPrototype)
        return m_referencingComponents;
    const int tag = GetTag();
    // The index keeps the registry's order; only a sorted registry (at home)
    // and a part without tag take the full walk.
    const bool sorted = ORVNXSysUtils_GetImAtHome() && !ORVNXSysUtils_HasTestSwitch("DontSortObjectLists");
    if (!sorted && tag != -1)
    {
        const ORVNXObjectList found = ORVNXObjectManager::GetInstance().GetOccurrencesOfPrototype(tag);
        for (std::uint64_t i = 0; i < found.Size(); ++i)
            m_referencingComponents.Add(found.Get(i));
        return m_referencingComponents;
    }
    ORVNXObjectList components =
        ORVNXObjectManager::GetInstance().Get(ORV_NXOBJECT_CLASSID_NXCOMPONENT, static_cast<ORV_NXOBJECT_MARKER>(0),
                                              ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    for (std::uint64_t i = 0; i < components.Size(); ++i)
    {
        ORVNXObject* component = components.Get(i);
        // Components that are not occurrences, such as instances, are skipped here.
        if (!component || !hooks.isOccurrence(component))
            continue;
        // Prototype and part are matched by tag and not by wrapper address.
        ORVNXObject* prototype = hooks.getPrototype(component);
        if (prototype && prototype->GetTag() == tag)
            m_referencingComponents.Add(component);
    }
    return m_referencingComponents;
}

void ORVNXPart::DumpReferenceSets(int indent)
{
    if (PartGuardFails("ORVNXPart::DumpReferenceSets"))
        return;
    const std::vector<NXOpen::NXString> sets = AsPart(GetHandle(0))->GetAllReferenceSets();
    for (std::size_t i = 0; i < sets.size(); ++i)
    {
        // The logged number is the position in the NX list, and entries without text are skipped
        // without renumbering. If the second of three sets has no text, the log shows #0 and #2.
        if (!sets[i].GetText())
            continue;
        ORVNXSysUtils_LogInfoAlways(PartBlanks(indent) + "RefSet #" + std::to_string(i) + " = >" + sets[i].str() + "<");
    }
}

int ORVNXPart::HasReferenceSets()
{
    return HasReferenceSet("");
}

// Returns how many reference sets match, with an exact, case-sensitive comparison. A null or empty
// name matches every set that has text: with the sets A and B, the name B gives 1 and a null name
// gives 2.
int ORVNXPart::HasReferenceSet(const char* name)
{
    if (PartGuardFails("ORVNXPart::HasReferenceSet"))
        return 0;
    const std::string wanted = name ? name : "";
    int count = 0;
    for (const NXOpen::NXString& set : AsPart(GetHandle(0))->GetAllReferenceSets())
    {
        if (!set.GetText())
            continue;
        ORVNXSysUtils_LogTrace("ORVNXPart::HasReferenceSet", "RefSet = >" + set.str() + "<");
        if (wanted.empty() || wanted == set.str())
            ++count;
    }
    return count;
}

// Returns the number of component arrays in the part and traces each with its tag and name; a
// failed query is reported and counts as 0.
int ORVNXPart::HasComponentPatterns()
{
    int count = 0;
    tag_t* arrays = nullptr;
    const int rc = UF_ASSEM_ask_arrays_in_part(GetTag(), &count, &arrays);
    if (rc != 0)
    {
        ORVNX_UF_REPORT("UF_ASSEM_ask_arrays_in_part(GetTag(), &num_arrays, &array_tags)", rc);
        // With the count back at 0, the loop does not touch an array that the failed call may not
        // have filled.
        count = 0;
    }
    for (int i = 0; i < count; ++i)
    {
        // The buffer starts empty in each round, so a failed name query shows an empty name and
        // not that of the previous array.
        char name[UF_OBJ_NAME_BUFSIZE] = "";
        UF_OBJ_ask_name(arrays[i], name);
        ORVNXSysUtils_LogTrace("", "Part >" + ShortCharacteristicName() + "< has the component array/pattern >" +
                                       std::to_string(arrays[i]) + "< = >" + name + "<");
    }
    // The UF call allocates the tag array and leaves it to the caller to free.
    UF_free(arrays);
    return count;
}

// Deletes the component arrays one by one and goes on after a failure. The return value is 0 in
// every case; what could not be deleted shows up in the log alone.
int ORVNXPart::DeleteComponentPatterns()
{
    int count = 0;
    tag_t* arrays = nullptr;
    int rc = UF_ASSEM_ask_arrays_in_part(GetTag(), &count, &arrays);
    if (rc != 0)
    {
        ORVNX_UF_REPORT("UF_ASSEM_ask_arrays_in_part(GetTag(), &num_arrays, &array_tags)", rc);
        count = 0;
    }
    for (int i = 0; i < count; ++i)
    {
        char name[UF_OBJ_NAME_BUFSIZE] = "";
        // The name is asked before the deletion, as the tag no longer stands for an object
        // afterwards.
        UF_OBJ_ask_name(arrays[i], name);
        ORVNXSysUtils_LogWarning("For Part >" + ShortCharacteristicName() + "<, delete the component array/pattern >" +
                                 std::to_string(arrays[i]) + "< = >" + name + "<");
        rc = UF_ASSEM_delete_array(arrays[i], 0);
        if (rc != 0)
            ORVNX_UF_REPORT("UF_ASSEM_delete_array(array_tags[ii], FALSE )", rc);
    }
    UF_free(arrays);
    int left = 0;
    tag_t* remaining = nullptr;
    // The part is queried again, because the number left is taken from NX and not worked out from
    // the return codes. If this query fails, the number is set to 0 and no warning about leftovers
    // appears.
    rc = UF_ASSEM_ask_arrays_in_part(GetTag(), &left, &remaining);
    if (rc != 0)
    {
        ORVNX_UF_REPORT("UF_ASSEM_ask_arrays_in_part(GetTag(), &num_arrays_new, &array_tags_new)", rc);
        left = 0;
    }
    UF_free(remaining);
    if (left > 0)
        ORVNXSysUtils_LogWarning("For Part >" + ShortCharacteristicName() +
                                 "<, not all component arrays/patterns could be deleted, >" + std::to_string(left) +
                                 "< are left");
    return 0;
}

// ============================================================ part content

ORVNXObjectList* ORVNXPart::GetExpressions()
{
    // Null means that the entry check refused the part; a part without an expression collection
    // gives an empty list. The returned list is the member itself, so callers must not tidy it.
    const char* const context = "ORVNXPart::GetExpressions";
    if (ContentEntryCheckFails(context))
        return nullptr;
    // The wrappers of an earlier call are registered under their NX expression and stay
    // with the manager; they are read again instead of being wrapped a second time.
    std::map<void*, ORVNXExpression*> known;
    for (std::uint64_t i = 0; i < m_expressions.Size(); ++i)
        if (auto* expression = dynamic_cast<ORVNXExpression*>(m_expressions.Get(i)))
            known[expression->GetHandle(1)] = expression;
    // Cleared only after the map above holds the old wrappers; in the other order they would be
    // lost and each expression would be wrapped again.
    m_expressions.Clear();
    void* handle = GetHandle(1);
    NXOpen::ExpressionCollection* collection = handle ? AsPart(handle)->Expressions() : nullptr;
    if (collection)
    {
        for (NXOpen::Expression* nxExpression : *collection)
        {
            const auto found = known.find(nxExpression);
            ORVNXExpression* expression =
                found != known.end() ? found->second : new ORVNXExpression(this, nxExpression);
            // Known wrappers are read again too, since formula or value may have changed in NX
            // since the last call.
            expression->ReadFromNX();
            m_expressions.Add(expression);
        }
    }
    // Asked twice for every part of a structure: the line is made only when it is written.
    if (ORVNXSysUtils_GetLogLevel() > 4)
        ORVNXSysUtils_LogTrace(context, "Found >" + std::to_string(m_expressions.Size()) + "< expression(s) for >" +
                                            ShortCharacteristicName() + "<");
    return &m_expressions;
}

// Starts from 1 and drops to 0 at the first expression whose value could not be read. The loop
// runs on after that, so one call logs every such expression. A part without expressions, or
// without a list, gives 1.
int ORVNXPart::CanInternalizeExpressions()
{
    const char* const context = "ORVNXPart::CanInternalizeExpressions";
    const std::string text = "check the expressions within >" + Name() + "<";
    ORVNXSysUtils_LogTrace(context, "Start    to " + text);
    int result = 1;
    if (ORVNXObjectList* expressions = GetExpressions())
    {
        for (std::uint64_t i = 0; i < expressions->Size(); ++i)
        {
            auto* expression = static_cast<ORVNXExpression*>(expressions->Get(i));
            if (expression->GetStatus() == ORV_NX_EXPRESSION_VALUE_FAILED)
            {
                ORVNXSysUtils_LogError("Cannot read the value of expression >" + expression->GetName() + "< within >" +
                                       Name() + "<, this impedes a 'expression deactivation'");
                result = 0;
            }
        }
    }
    ORVNXSysUtils_LogTrace(context, "Finished to " + text + ", ret = " + std::to_string(result));
    return result;
}

// Runs the operation on each expression and folds the results into one: 4711 marks a failure and
// outranks all else, -1 marks a change, and other values have no effect. The results 0, -1, 4711,
// -1 give 4711 and leave the part unmarked; 0, -1, 0 give -1 and mark it dirty. A failure does not
// stop the loop, so later expressions are still processed.
int ORVNXPart::RunOnExpressions(const std::function<int(ORVNXExpression*)>& operation)
{
    // Both operations log the same wording.
    const std::string text = "internalize the expressions within >" + Name() + "< (if any)";
    ORVNXSysUtils_LogInfo("Start    to " + text);
    int result = 0;
    if (ORVNXObjectList* expressions = GetExpressions())
    {
        for (std::uint64_t i = 0; i < expressions->Size(); ++i)
        {
            const int one = operation(static_cast<ORVNXExpression*>(expressions->Get(i)));
            if (one == 4711)
                result = 4711;
            else if (one == -1 && result != 4711)
                result = -1;
        }
    }
    // A failure leaves the part unmarked even when other expressions changed.
    if (result == -1)
        SetMarker(PART_IS_DIRTY);
    ORVNXSysUtils_LogInfo("Finished to " + text + ", ret = " + std::to_string(result));
    return result;
}

int ORVNXPart::InternalizeExpressions(const char* envVarName, const std::set<std::string>* otherFiles)
{
    // The same default as the design-table lookup, so that no formula gets an empty variable name.
    const char* variable = envVarName ? envVarName : "VLM_DESIGNTABLE_DIR";
    // The lambda holds bare pointers. That is enough because RunOnExpressions has finished with it
    // before this method returns; both arguments must live that long.
    return RunOnExpressions([variable, otherFiles](ORVNXExpression* expression)
                            { return expression->Internalize(variable, otherFiles); });
}

// Returns the folded result of RunOnExpressions, or 0 when a reference is missing, which is the
// same value as "nothing changed". An empty new reference is accepted; just a null one is refused.
int ORVNXPart::RerouteExpressions(const char* oldReference, const char* newReference)
{
    // An empty old reference would be found in every formula.
    if (!oldReference || !*oldReference || !newReference)
    {
        ORVNXSysUtils_LogError("Cannot reroute the expressions within >" + Name() + "<, old or new reference missing");
        return 0;
    }
    return RunOnExpressions([oldReference, newReference](ORVNXExpression* expression)
                            { return expression->Reroute(oldReference, newReference); });
}

void ORVNXPart::DumpExpressions(int /*indent*/)
{
    // GetExpressions reads the expressions anew, so the dump shows their present state; the list
    // is the member and is not released here.
    ORVNXObjectList* expressions = GetExpressions();
    const int count = expressions ? static_cast<int>(expressions->Size()) : 0;
    if (count == 0)
        return;
    ORVNXSysUtils_LogInfo("Expression: [Name][Formula][Value][Type][Comment]");
    for (int i = 0; i < count; ++i)
        static_cast<ORVNXExpression*>(expressions->Get(static_cast<std::uint64_t>(i)))
            ->OneLinerDump(ORVNXSysUtils_GetCounterString(i + 1, count) + " ", 0, 0, 0);
}

// Common entry check of the content getters; true means "do not go on". With m_checkForRemoved off
// nothing is checked at all, not even the handle, which is why the getters test their handle again
// after this call.
bool ORVNXPart::ContentEntryCheckFails(const char* method)
{
    if (!m_checkForRemoved)
        return false;
    if (WasRemoved())
        return true;
    if (!GetHandle(1))
    {
        ORVNXSysUtils_LogError(std::string(method) + " : handle == NULL");
        return true;
    }
    return false;
}

// Collects the part's displayed constraints as wrappers in a new list, which the caller tidies. A
// refdCompTag of -1 takes all of them, any other value keeps those that refer to that component;
// onlyOwnConstraints drops those belonging to another part. Null means the entry check refused the
// part, while "nothing found" is an empty list.
ORVNXObjectList* ORVNXPart::GetConstraints(int refdCompTag, int onlyOwnConstraints)
{
    const char* const context = "ORVNXPart::GetConstraints";
    if (ContentEntryCheckFails(context))
        return nullptr;
    auto* result = new ORVNXObjectList();
    void* handle = GetHandle(1);
    if (!handle)
        return result;
    SetDisplay();
    NXOpen::Positioning::DisplayedConstraintCollection* displayed = AsPart(handle)->DisplayedConstraints();
    if (!displayed)
        return result;
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    try
    {
        // The try block encloses the whole loop, so an NX exception ends the walk and does not
        // merely skip one constraint.
        for (NXOpen::Positioning::DisplayedConstraint* shown : *displayed)
        {
            if (!shown)
            {
                ORVNXSysUtils_LogError(PartInternalError(context, __LINE__, __FILE__, "NULL DispCST ptr"));
                continue;
            }
            NXOpen::BasePart* ownerPart = shown->GetConstraintPart();
            if (!ownerPart)
            {
                ORVNXSysUtils_LogError(PartInternalError(context, __LINE__, __FILE__, "NULL owner part ptr"));
                continue;
            }
            // The owner is settled before the constraint itself is fetched, so foreign constraints
            // are dropped without being wrapped. An owner that has no wrapper yet gets one from
            // the factory set in InstallHooks, which also runs InitOpenPart on it.
            ORVNXObject& owner = manager.Get(ownerPart, ORV_NXOBJECT_CLASSID_NXPART);
            if (onlyOwnConstraints && owner.GetTag() != GetTag())
                continue;
            NXOpen::Positioning::Constraint* nxConstraint = shown->GetConstraint();
            if (!nxConstraint)
            {
                ORVNXSysUtils_LogError(PartInternalError(context, __LINE__, __FILE__, "NULL CST ptr"));
                continue;
            }
            auto* constraint =
                dynamic_cast<ORVNXConstraint*>(&manager.Get(nxConstraint, ORV_NXOBJECT_CLASSID_NXCONSTRAINT));
            if (!constraint)
                continue;
            auto* ownerWrapper = dynamic_cast<ORVNXPart*>(&owner);
            constraint->SetOwner(ownerWrapper);
            constraint->SetName("CST within >" + owner.ShortCharacteristicName() + "<");
            // Name, owner and content are refreshed before the component filter below, so
            // constraints that the filter drops have been updated as well.
            constraint->ReadFromNX();
            if (refdCompTag == -1 || constraint->HasReferencedComponent(refdCompTag))
                result->Add(constraint);
        }
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXException::HandleException(e, 0);
    }
    if (result->Size() > 0)
    {
        std::string line = "Found >" + std::to_string(result->Size()) + "< constraint" +
                           (result->Size() == 1 ? "" : "s") + " for >" + ShortCharacteristicName() + "<";
        if (refdCompTag > -1)
            line += " and refdCompTag = " + std::to_string(refdCompTag);
        ORVNXSysUtils_LogInfo(line);
    }
    return result;
}

// Collects the part's PMI objects as wrappers in a new list, which the caller tidies. A missing
// PMI manager or collection is no error: it is traced and gives an empty list, whereas null means
// that the entry check refused the part.
ORVNXObjectList* ORVNXPart::GetAnnotations()
{
    const char* const context = "ORVNXPart::GetAnnotations";
    if (ContentEntryCheckFails(context))
        return nullptr;
    auto* result = new ORVNXObjectList();
    void* handle = GetHandle(1);
    if (!handle)
        return result;
    SetDisplay();
    NXOpen::Annotations::PmiManager* pmiManager = AsPart(handle)->PmiManager();
    if (!pmiManager)
    {
        ORVNXSysUtils_LogTrace(context, "NULL PMI manager");
        return result;
    }
    NXOpen::Annotations::PmiCollection* pmis = pmiManager->Pmis();
    if (!pmis)
    {
        ORVNXSysUtils_LogTrace(context, "NULL PMI collection");
        return result;
    }
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    for (NXOpen::Annotations::Pmi* pmi : *pmis)
    {
        if (!pmi)
        {
            ORVNXSysUtils_LogError(PartInternalError(context, __LINE__, __FILE__, "NULL PMI ptr"));
            continue;
        }
        auto* annotation = dynamic_cast<ORVNXAnnotation*>(&manager.Get(pmi, ORV_NXOBJECT_CLASSID_NXANNOTATION));
        if (!annotation)
            continue;
        // The PMI come from this part's own collection, so the owner is set directly, without the
        // owner lookup that constraints need.
        annotation->SetOwner(this);
        annotation->SetName("CST within >" + ShortCharacteristicName() + "<");
        annotation->ReadFromNX();
        result->Add(annotation);
    }
    if (result->Size() > 0)
        ORVNXSysUtils_LogInfo("Found >" + std::to_string(result->Size()) + "< PMI" + (result->Size() == 1 ? "" : "s") +
                              " for >" + Name() + "<");
    return result;
}

void ORVNXPart::DumpConstraints(int /*indent*/)
{
    // The arguments ask for no component filter and for this part's own constraints.
    ORVNXObjectList* constraints = GetConstraints(-1, 1);
    const int count = constraints ? static_cast<int>(constraints->Size()) : 0;
    if (count > 0)
    {
        ORVNXSysUtils_LogInfo("Constraint: [Type][Status][Links]");
        // The static_cast holds because GetConstraints adds nothing but objects that passed its
        // dynamic_cast to ORVNXConstraint.
        for (int i = 0; i < count; ++i)
            static_cast<ORVNXConstraint*>(constraints->Get(static_cast<std::uint64_t>(i)))
                ->OneLinerDump(ORVNXSysUtils_GetCounterString(i + 1, count) + " ", 0);
    }
    ORVNXObjectList::Tidy(constraints);
}

void ORVNXPart::DumpAnnotations(int /*indent*/)
{
    ORVNXObjectList* annotations = GetAnnotations();
    const int count = annotations ? static_cast<int>(annotations->Size()) : 0;
    if (count > 0)
    {
        ORVNXSysUtils_LogInfo("Annotation: [Type][Status][Links]");
        for (int i = 0; i < count; ++i)
            static_cast<ORVNXAnnotation*>(annotations->Get(static_cast<std::uint64_t>(i)))
                ->OneLinerDump(ORVNXSysUtils_GetCounterString(i + 1, count) + " ", 0);
    }
    // The list was made for this dump alone; the annotation wrappers stay registered with the
    // object manager.
    ORVNXObjectList::Tidy(annotations);
}

// Lets each expression enter the documents it refers to into the two maps and returns the number
// of expressions that failed. The maps are not cleared first, so a caller can gather several parts
// in the same pair.
int ORVNXPart::GetRefdExprDocInfo(const char* envVar, int nameForm, std::map<std::string, std::string>& valid,
                                  std::map<std::string, std::string>& invalid)
{
    // The variable's name, cut to the buffer as a formatted copy would cut it.
    char prefix[256];
    const char* const variable = envVar ? envVar : "VLM_DESIGNTABLE_DIR";
    // At most 255 characters are taken, which leaves room for the terminator: a name of 300
    // characters is cut to its first 255.
    const std::size_t length = strnlen(variable, sizeof(prefix) - 1);
    std::memcpy(prefix, variable, length);
    prefix[length] = '\0';
    int failures = 0;
    if (ORVNXObjectList* expressions = GetExpressions())
    {
        // 4711 is the same failure code that RunOnExpressions folds; any other result does not
        // count as a failure.
        for (std::uint64_t i = 0; i < expressions->Size(); ++i)
            if (static_cast<ORVNXExpression*>(expressions->Get(i))->GetRefdDocInfo(prefix, nameForm, valid, invalid) ==
                4711)
                ++failures;
    }
    return failures;
}

// Array form of GetRefdExprDocInfo. On entry count is the capacity of records, on return the
// number of records filled; the return value is the number of failed expressions, not of records.
// With a count of 5, two valid documents and one invalid one, three records are filled and count
// becomes 3. Null records mean a capacity of 0.
int ORVNXPart::GetRefdExprDocInfoC(const char* envVar, int nameForm, orv_dt_info* records, int& count)
{
    // Saved first, because count is set to 0 below and then counts the filled records.
    const int capacity = records ? count : 0;
    std::map<std::string, std::string> valid;
    std::map<std::string, std::string> invalid;
    const int result = GetRefdExprDocInfo(envVar, nameForm, valid, invalid);
    count = 0;
    // Valid documents come first, so when the array is too small the invalid ones are the first to
    // be lost. Within each map the records follow the sorted document names.
    for (const auto* documents : {&valid, &invalid})
    {
        for (const auto& [document, expressions] : *documents)
        {
            // Tested before the write, so exactly capacity records can be filled; the first
            // document beyond that logs the error and ends the copying.
            if (count >= capacity)
            {
                ORVNXSysUtils_LogError("Number of DT references exceeds the maximum number of " +
                                       std::to_string(capacity) + ", some refs will be lost");
                return result;
            }
            orv_dt_info& record = records[count];
            // The caller's buffers have fixed sizes: a text that does not fit is reported, not overrun.
            CopyIfFits(document, record.docName, kDTDocNameBuffer, "Design table document name");
            CopyIfFits(expressions, record.exprNames, kDTExprNamesBuffer, "Design table expression names");
            // The address of the map being walked tells which group the document belongs to.
            record.isValid = documents == &valid ? 1 : 0;
            ++count;
        }
    }
    return result;
}

// ============================================================ dumps and version info

namespace
{
// The removed-object warning stays off while a part dumps itself, however the dump ends.
struct PartRemovedWarningOff
{
    PartRemovedWarningOff() { ORVNXObject::SetWarnOnRemovedObject(0); }
    ~PartRemovedWarningOff() { ORVNXObject::SetWarnOnRemovedObject(1); }
};

const char* ScopeText(dump_type scope)
{
    switch (scope)
    {
    case dump_only_direct_children: return "(only direct children) ";
    case dump_only_prototype: return "(only prototype) ";
    default: return "(all children) ";
    }
}
} // namespace

void ORVNXPart::ObjectManagerDump(int indent)
{
    // The narrow scope keeps the dump to the part itself; its components are not entered from
    // here.
    Dump(indent, dump_only_prototype);
}

// Writes the part's own data and then, depending on the scope, its components. The switch
// DumpOnlyUID ends the dump after the UID. DumpOnlyTags shortens the part's own data to the tag
// but still lets the components follow.
void ORVNXPart::Dump(int indent, dump_type scope)
{
    PartRemovedWarningOff warningOff;
    if (PartGuardFails("ORVNXPart::Dump"))
        return;
    const std::string prefix = PartBlanks(indent);
    ORVNXSysUtils_LogInfo(prefix + "Start    dumping part >" + CharacteristicName() + "< " + ScopeText(scope));
    if (HasSwitch("DumpOnlyUID"))
    {
        ORVNXSysUtils_LogInfo(prefix + "UID                   >" + GetUID() + "<");
        return;
    }
    const bool onlyTags = HasSwitch("DumpOnlyTags");
    if (!onlyTags)
    {
        DumpMarkers(indent);
        ORVNXSysUtils_LogInfo(prefix + "Full path             >" + m_fullPath + "<");
    }
    ORVNXSysUtils_LogInfo(prefix + "Tag                   >" + ORVNXSysUtils_IntToString(GetTag()) + "<");
    if (!onlyTags)
    {
        ORVNXSysUtils_LogInfo(prefix + "Load Status           >" + GetLoadStatusAsString() + "<");
        ORVNXSysUtils_LogInfo(prefix + "UID                   >" + GetUID() + "<");
        if (IsJTWrapper() != ORV_JT_WRAPPER_TYPE_NONE)
            ORVNXSysUtils_LogInfo(prefix + "IsJTWrapper           = TRUE");
        if (GetRefdFileName() != GetFileName())
            ORVNXSysUtils_LogInfo(prefix + "RefdFileName conflict! >" + GetRefdFileName() + "<");
        DumpAttributes(indent);
    }
    // This scope ends here, so its dump has a "Start" line but no "Finished" line.
    if (scope == dump_only_prototype)
        return;
    // This is stricter than GetRootComponentHandle, which hands out a stored handle for a partly
    // loaded part as well.
    if (GetLoadStatus() == ORV_NXPART_LOAD_STATUS_FULL)
    {
        if (void* root = GetRootComponentHandle())
        {
            auto* component = dynamic_cast<ORVNXComponent*>(ComponentWrapper(root, ORV_NXOBJECT_CLASSID_NXCOMPONENT));
            if (component)
            {
                // The root component's own dump belongs to the full scope; for direct children the
                // output begins with its children.
                if (scope != dump_only_direct_children)
                    component->Dump(indent);
                component->DumpChildren(indent, scope);
            }
        }
        ORVNXSysUtils_LogInfo(prefix + "Finished dumping part >" + m_fullPath + "<");
    }
    else
    {
        ORVNXSysUtils_LogWarning("Cannot get root component (and dump children) of parts which are not fully loaded");
    }
}

void ORVNXPart::DumpDrawingData(int indent)
{
    if (IsDrawing())
    {
        // The drawing object lives just for this dump and works on this part by reference.
        ORVNXDrawing drawing(*this);
        drawing.Dump(indent);
    }
}

void ORVNXPart::DumpMotionData(int indent)
{
    ORVNXMotion motion;
    // The motion object is created without a part, so the owner has to be set before the dump.
    motion.SetOwner(this);
    motion.Dump(indent);
}

void ORVNXPart::DumpChildComponents(int indent)
{
    PartRemovedWarningOff warningOff;
    const char* const context = "ORVNXPart::DumpChildComponents";
    if (PartGuardFails(context))
        return;
    const std::string prefix = PartBlanks(indent);
    const std::string title = "dumping part's >" + CharacteristicName() + "< direct children";
    ORVNXSysUtils_LogInfo(prefix + "Start    " + title);
    // Checked before the root is fetched, as a stored root handle may exist even for a part that
    // is not fully loaded.
    if (GetLoadStatus() != ORV_NXPART_LOAD_STATUS_FULL)
    {
        ORVNXSysUtils_LogWarning("Cannot get root component (and dump children) of parts which are not fully loaded");
        return;
    }
    if (void* root = GetRootComponentHandle())
    {
        auto* component = dynamic_cast<ORVNXComponent*>(ComponentWrapper(root, ORV_NXOBJECT_CLASSID_NXCOMPONENT));
        int count = 0;
        ORVNXComponentList* children = component ? component->GetChildren(0, 0, count) : nullptr;
        if (!children)
        {
            ORVNXSysUtils_LogError(std::string(context) + " : child list == NULL");
            return;
        }
        ORVNXComponent::DumpComponentList(children);
        ORVNXComponent::TidyChildrenList(children);
    }
    ORVNXSysUtils_LogInfo(prefix + "Finished " + title);
}

// Returns the direct children as one line of text and logs nothing about the part itself. No root
// handle, no wrapper or no child list gives an empty string.
std::string ORVNXPart::DumpChildComponentsOneLine()
{
    void* root = GetRootComponentHandle();
    auto* component =
        root ? dynamic_cast<ORVNXComponent*>(ComponentWrapper(root, ORV_NXOBJECT_CLASSID_NXCOMPONENT)) : nullptr;
    int count = 0;
    ORVNXComponentList* children = component ? component->GetChildren(0, 0, count) : nullptr;
    if (!children)
        return "";
    // The text is built before the list is released, since it is made from the list's entries.
    const std::string text = ORVNXComponent::DumpComponentListOneLine(children);
    ORVNXComponent::TidyChildrenList(children);
    return text;
}

void ORVNXPart::UFDumps(int indent)
{
    const std::string prefix = PartBlanks(indent);
    tag_t instance = NULL_TAG;
    do
    {
        // NULL_TAG starts the cycle, each call returns the instance after the given one, and
        // NULL_TAG comes back at the end. The closing value is logged as well: two instances give
        // three lines, the last one showing 0, and a part without instances gives that one line.
        instance = UF_ASSEM_cycle_inst_of_part(GetTag(), instance);
        ORVNXSysUtils_LogInfo(prefix + "UF_ASSEM_cycle_inst_of_part >" + std::to_string(instance) + "<");
    } while (instance != NULL_TAG);
}

// Reports which program saved the part file and when, to the log, to the caller's buffer or to
// both. Once the part is marked as done, a call with log set returns at once, while a call without
// log queries again. The buffer stays untouched on each early return and when there is no history,
// so the caller should initialise it.
void ORVNXPart::DumpVersionInfo(int log, char* buffer, std::size_t bufferSize)
{
    if (m_versionInfoDone && log)
        return;
    // Set before the checks below, so a call that ends at one of them counts as done too.
    m_versionInfoDone = 1;
    if (HasSwitch("OmitDumpVersionInfo"))
        return;
    if (!ORVNXSysUtils_FileExists(GetFullPath()))
        return;
    UF_PART_history_list_p_t historyList = nullptr;
    int rc = UF_PART_create_history_list(&historyList);
    if (rc != 0)
        ORVNX_UF_REPORT("UF_PART_create_history_list(&history_list)", rc);
    // This is the last early return, and there is nothing to release yet. From here on control
    // must run through to UF_PART_delete_history_list; errors below are therefore reported without
    // leaving the method.
    if (!historyList)
        return;
    const std::string name = ShortCharacteristicName();
    rc = UF_PART_ask_part_history(GetTag(), historyList);
    if (rc != 0)
        ORVNX_UF_REPORT("UF_PART_ask_part_history(GetTag(), history_list)", rc);
    // Stays 0 if the query fails without setting it, and then no history entry is read.
    int numHistory = 0;
    rc = UF_PART_ask_num_histories(historyList, &numHistory);
    if (rc != 0)
        ORVNX_UF_REPORT("UF_PART_ask_num_histories(history_list, &numHistory)", rc);
    if (numHistory >= 1)
    {
        char* program = nullptr;
        char* user = nullptr;
        char* machine = nullptr;
        int version = -1;
        int gmtime = 0;
        rc = UF_PART_ask_nth_history(historyList, 1, &program, &user, &machine, &version, &gmtime);
        if (rc != 0)
            ORVNX_UF_REPORT("UF_PART_ask_nth_history(history_list, 1, &program, &user, &machine, &version, &gmtime )",
                            rc);
        // An explicit layout: the C library's "%c" differs between platforms.
        char timeText[128] = "";
        // The history gives seconds since 1970, shown here in local time. In a UTC environment the
        // value 0 reads "Thu Jan 01 00:00:00 1970"; if the conversion fails, the text stays empty.
        const std::time_t seconds = static_cast<std::time_t>(gmtime);
        std::tm local{};
        if (localtime_r(&seconds, &local))
            std::strftime(timeText, sizeof(timeText), "%a %b %d %H:%M:%S %Y", &local);
        if (version == 0 && !program)
            ORVNXSysUtils_LogWarning("Last-save-version and programm of >" + name + "< could not be retrieved");
        if (log)
            ORVNXSysUtils_LogInfoAlways("File >" + name + "< was (last) saved with [" + (program ? program : "???") +
                                        "] on [" + timeText + "]");
        if (buffer && bufferSize > 0)
        {
            if (program)
            {
                // The caller's buffer bounds the copy; a longer name is cut.
                std::snprintf(buffer, bufferSize, "%s", program);
            }
            else
            {
                ORVNXSysUtils_LogWarning("Last-save-version of >" + name + "< could not be retrieved");
                buffer[0] = '\0';
            }
        }
    }
    UF_PART_delete_history_list(historyList);
}

// ============================================================ hooks and test support

void ORVNXPart::InstallHooks()
{
    // The component, assembly, constraint and annotation wrappers plug themselves in first; the
    // rest of this method adds what concerns parts to the same table.
    ORVNXComponent::InstallHooks();
    ORVNXComponentAssembly::InstallHooks();
    ORVNXConstraint::InstallHooks();
    ORVNXAnnotation::InstallHooks();
    ORVNXObjectManager::Hooks& hooks = ORVNXObjectManager::GetHooks();
    // A part wrapped by the object manager is initialised at once with the process-wide
    // classify/validate mode. Fetching a part that has no wrapper yet can therefore do more than
    // create an object, and the mode has to be set before that.
    hooks.create[ORV_NXOBJECT_CLASSID_NXPART] = [](void* handle) -> ORVNXObject*
    {
        auto* part = new ORVNXPart(handle);
        part->InitOpenPart(ORVNXPartClassificator::GetClassifyValidateMode());
        return part;
    };
    // The view does not own its text. GetFullPath must return a reference to a string that stays
    // alive and unchanged while the view is in use; a string returned by value would leave the
    // view dangling.
    hooks.getFullPath = [](ORVNXObject* part) -> std::string_view
    { return part ? std::string_view(static_cast<ORVNXPart*>(part)->GetFullPath()) : std::string_view(); };
    // A null part matches no path, not even an empty one.
    hooks.hasFullPath = [](ORVNXObject* part, std::string_view path)
    { return part != nullptr && static_cast<ORVNXPart*>(part)->GetFullPath() == path; };
    // The scope travels through the hook as a plain int and is turned back here, so callers must
    // pass a dump_type value.
    hooks.dumpPart = [](ORVNXObject* part, int indent, int dumpType)
    {
        if (part)
            static_cast<ORVNXPart*>(part)->Dump(indent, static_cast<dump_type>(dumpType));
    };
    hooks.getRootPart = []() -> ORVNXObject* { return GetRootPart(); };
    // This hook takes over the status object: it prints it and then deletes it, so the caller must
    // not use it afterwards. The cast back to the real type is needed because deleting through a
    // void pointer would not run the destructor.
    hooks.printSaveStatus = [](void* status)
    {
        ORVNXPartSaveStatus(status).Print(0);
        delete static_cast<NXOpen::PartSaveStatus*>(status);
    };
}

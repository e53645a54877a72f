/*
 * Answers queries about the content of a simulated part: its objects in order, its piece-part flag
 * and its linked features. A tag is first resolved to a part or a feature record, and most
 * functions ask for a scripted failure before they check their arguments. Texts are handed out as
 * copies made with UFStrdup, which the caller has to free. Nothing here changes a part, and a
 * broken link is checked against the session's parts on each query, so its answer can change once
 * its source part is opened.
 */
#include "nxsim/uf_content.h"

#include <cstdlib>
#include <string>

#include "nxsim/BasePart.h"
#include "nxsim/PartContent.h"
#include "nxsim/PartCollection.h"
#include "nxsim/PartFile.h"
#include "nxsim/Session.h"
#include "nxsim/Simulator.h"
#include "nxsim/TaggedObject.h"

namespace
{

// A scripted failure: "* uf-<function> <code> [times=N]".
int ContentScriptedCode(const char* function)
{
    // The key is the prefix plus the UF name, so "uf-UF_WAVE_is_link_broken" scripts a failure of
    // just that function.
    const nxsim::Fault* f = nxsim::Simulator::Get().Take(std::string("uf-") + function);
    if (f == nullptr)
    {
        return 0;
    }
    // A fault without arguments gives UF_err_bad_parameter. A first argument that atoi reads as 0
    // makes the caller carry on as if nothing were scripted.
    return f->args.empty() ? UF_err_bad_parameter : std::atoi(f->args[0].c_str());
}

// Null for an unknown tag and for an object that is not a part; the callers turn that into
// NULL_TAG or UF_err_bad_parameter.
NXOpen::BasePart* ContentPartOfTag(tag_t tag)
{
    return dynamic_cast<NXOpen::BasePart*>(NXOpen::NXObjectManager::Get(tag));
}

const nxsim::FeatureRecord* LinkOf(tag_t feature)
{
    const nxsim::FeatureRecord* record = nxsim::FeatureOf(feature);
    // Only the first seven characters count: "LINKED_BODY" passes, "LINKED" and "EXTRUDE" do not.
    if (record == nullptr || record->type.compare(0, 7, "LINKED_") != 0)
    {
        return nullptr;
    }
    return record;
}

// A broken link whose recorded source part is in session again is resolved
// against it, as NX does once the source is loaded: the name of that part.
std::string ResolvedSource(const nxsim::FeatureRecord& link)
{
    // An empty result means "not resolved"; an intact link gives it too, so callers must look at
    // the broken flag as well.
    if (!link.broken || link.brokenSource.empty())
    {
        return "";
    }
    std::string wanted = nxsim::LeafOf(link.brokenSource);
    std::size_t dot = wanted.rfind('.');
    // Only the last extension goes: "a.b.prt" becomes "a.b". A name whose only dot comes first,
    // such as ".prt", stays whole.
    if (dot != std::string::npos && dot > 0)
    {
        wanted.resize(dot);
    }
    NXOpen::Session* session = NXOpen::Session::GetSession();
    if (session == nullptr || session->Parts() == nullptr)
    {
        return "";
    }
    for (NXOpen::BasePart* part : *session->Parts())
    {
        // Case is ignored in the comparison, but the name returned is spelled as the open part
        // spells it. The first match wins.
        if (nxsim::LowerCase(part->Leaf().str()) == nxsim::LowerCase(wanted))
        {
            return part->Leaf().str();
        }
    }
    return "";
}

} // namespace

tag_t UF_OBJ_cycle_all(tag_t part, tag_t previous)
{
    NXOpen::BasePart* owner = ContentPartOfTag(part);
    if (owner == nullptr)
    {
        return NULL_TAG;
    }
    const std::vector<NXOpen::TaggedObject*>& objects = nxsim::ContentOf(owner).Objects();
    // With objects 10, 11, 12 and previous 11, the flag turns true at 11 and 12 is returned;
    // previous 12 gives NULL_TAG. A previous tag that is not in the part also ends the cycle.
    bool found = previous == NULL_TAG;
    for (NXOpen::TaggedObject* object : objects)
    {
        if (found)
        {
            return object->Tag();
        }
        found = object->Tag() == previous;
    }
    return NULL_TAG;
}

int UF_OBJ_cycle_objs_in_part(tag_t part, int type, tag_t* object)
{
    if (int code = ContentScriptedCode("UF_OBJ_cycle_objs_in_part"))
    {
        return code;
    }
    NXOpen::BasePart* owner = ContentPartOfTag(part);
    if (owner == nullptr || object == nullptr)
    {
        return UF_err_bad_parameter;
    }
    // The parameter is both input and output, so the previous tag is saved before the result is
    // cleared.
    tag_t previous = *object;
    *object = NULL_TAG;
    bool found = previous == NULL_TAG;
    for (NXOpen::TaggedObject* candidate : nxsim::ContentOf(owner).Objects())
    {
        auto* content = dynamic_cast<nxsim::ContentObject*>(candidate);
        // Objects that are not ContentObject get -1, except drafting views, which count as
        // UF_view_type.
        int candidateType = content != nullptr ? content->Type() : -1;
        if (dynamic_cast<NXOpen::DraftingView*>(candidate) != nullptr)
            candidateType = UF_view_type;
        // The type is filtered before the previous tag is compared, so a previous object of
        // another type is never found and the cycle ends at once.
        if (candidateType != type)
        {
            continue;
        }
        if (found)
        {
            *object = candidate->Tag();
            return 0;
        }
        found = candidate->Tag() == previous;
    }
    // The end of the cycle is no error: the code is 0 and only the NULL_TAG in *object tells.
    return 0;
}

int UF_PART_ask_enforce_piece_part(tag_t part, logical* isEnforced)
{
    // Cleared before anything can fail, so a failing call leaves 0 and not an old value.
    if (isEnforced != nullptr)
        *isEnforced = 0;
    if (int code = ContentScriptedCode("UF_PART_ask_enforce_piece_part"))
    {
        return code;
    }
    NXOpen::BasePart* owner = ContentPartOfTag(part);
    if (owner == nullptr || isEnforced == nullptr)
    {
        return UF_err_bad_parameter;
    }
    *isEnforced = owner->Record().piece ? 1 : 0;
    return 0;
}

int UF_WAVE_init_linked_feature_info(UF_WAVE_linked_feature_info_t* info)
{
    if (info == nullptr)
    {
        return UF_err_bad_parameter;
    }
    // The pointers are cleared before the scripted code is asked, so a failing init leaves no
    // stale pointers behind.
    info->feature_name = nullptr;
    info->owning_part_name = nullptr;
    info->source_part_name = nullptr;
    return ContentScriptedCode("UF_WAVE_init_linked_feature_info");
}

int UF_WAVE_ask_linked_feature_info(tag_t feature, UF_WAVE_linked_feature_info_t* info)
{
    if (int code = ContentScriptedCode("UF_WAVE_ask_linked_feature_info"))
    {
        return code;
    }
    const nxsim::FeatureRecord* link = LinkOf(feature);
    if (link == nullptr || info == nullptr)
    {
        return UF_err_bad_parameter;
    }
    // A null pointer means the record holds no such text, which differs from a recorded empty
    // text.
    info->feature_name = link->hasName ? nxsim::UFStrdup(link->name) : nullptr;
    info->owning_part_name = link->hasOwningPart ? nxsim::UFStrdup(link->owningPart) : nullptr;
    // NX knows no source of a broken link here; it is asked for separately.
    std::string resolved = ResolvedSource(*link);
    if (!resolved.empty())
    {
        info->source_part_name = nxsim::UFStrdup(resolved);
    }
    else
    {
        // An intact link gives its recorded source parts. A broken link gives a name only if its
        // source is in session, and null otherwise.
        info->source_part_name = link->hasSourceParts && !link->broken ? nxsim::UFStrdup(link->sourceParts) : nullptr;
    }
    return 0;
}

int UF_WAVE_free_linked_feature_info(UF_WAVE_linked_feature_info_t* info)
{
    if (info == nullptr)
    {
        return UF_err_bad_parameter;
    }
    UF_free(info->feature_name);
    UF_free(info->owning_part_name);
    UF_free(info->source_part_name);
    // Cleared so that a second call does not free the same memory again.
    info->feature_name = info->owning_part_name = info->source_part_name = nullptr;
    return 0;
}

int UF_WAVE_is_link_broken(tag_t feature, logical* isBroken)
{
    if (isBroken != nullptr)
        *isBroken = 0;
    if (int code = ContentScriptedCode("UF_WAVE_is_link_broken"))
    {
        return code;
    }
    const nxsim::FeatureRecord* link = LinkOf(feature);
    // A link counts as broken only while its source is not in session, the same test that
    // UF_WAVE_ask_linked_feature_info uses; the two answers therefore agree.
    if (link == nullptr || isBroken == nullptr)
    {
        return UF_err_bad_parameter;
    }
    *isBroken = link->broken && ResolvedSource(*link).empty() ? 1 : 0;
    return 0;
}

int UF_WAVE_ask_broken_link_source_part(tag_t feature, char** partName, char** objectHandle)
{
    if (partName != nullptr)
        *partName = nullptr;
    if (objectHandle != nullptr)
        *objectHandle = nullptr;
    if (int code = ContentScriptedCode("UF_WAVE_ask_broken_link_source_part"))
    {
        return code;
    }
    const nxsim::FeatureRecord* link = LinkOf(feature);
    if (link == nullptr || partName == nullptr || objectHandle == nullptr)
    {
        return UF_err_bad_parameter;
    }
    // Neither the broken flag nor the session is asked, so a link resolved again still tells its
    // recorded source. Without one, both outputs stay null and the code is 0.
    if (!link->brokenSource.empty())
    {
        *partName = nxsim::UFStrdup(link->brokenSource);
        *objectHandle = nxsim::UFStrdup(link->id);
    }
    return 0;
}

int UF_WAVE_ask_link_xform(tag_t feature, tag_t* xform)
{
    if (xform != nullptr)
        *xform = NULL_TAG;
    if (int code = ContentScriptedCode("UF_WAVE_ask_link_xform"))
    {
        return code;
    }
    NXOpen::BasePart* owner = nullptr;
    // Any feature is accepted here, not just a link; the call also gives the owning part, whose
    // content is searched for the transform.
    const nxsim::FeatureRecord* link = nxsim::FeatureOf(feature, &owner);
    if (link == nullptr || xform == nullptr)
    {
        return UF_err_bad_parameter;
    }
    auto* object = dynamic_cast<nxsim::ContentObject*>(NXOpen::NXObjectManager::Get(feature));
    if (nxsim::ContentObject* transform = nxsim::ContentOf(owner).TransformOf(object))
    {
        *xform = transform->Tag();
    }
    return 0;
}

logical UF_WAVE_is_pilo_xform(tag_t xform)
{
    auto* object = dynamic_cast<nxsim::ContentObject*>(NXOpen::NXObjectManager::Get(xform));
    if (object == nullptr || object->Type() != nxsim::kContentLinkTransform)
    {
        return 0;
    }
    const std::vector<nxsim::FeatureRecord>& features = object->OwningPart()->Record().features;
    // A transform's index is that of its feature in the owning part; it is checked against the
    // list before use.
    return object->Index() < features.size() && features[object->Index()].transform == "pilo" ? 1 : 0;
}

int nxsim::AskFeatureType(tag_t feature, char** typeName)
{
    if (typeName == nullptr)
    {
        return UF_err_bad_parameter;
    }
    *typeName = nullptr;
    // Scripted under the UF name whose body this is, not under the name of this function.
    if (int code = ContentScriptedCode("UF_MODL_ask_feat_type"))
    {
        return code;
    }
    const nxsim::FeatureRecord* record = nxsim::FeatureOf(feature);
    if (record == nullptr || record->type.empty())
    {
        return UF_err_bad_parameter;
    }
    *typeName = nxsim::UFStrdup(record->type);
    return 0;
}

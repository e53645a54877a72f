/*
 * Writes the patched qln file by walking the input lines once: a line outside the entities is
 * copied, and the lines of an entity normally give way to that entity's serialization. Entities
 * made during the run are gathered beforehand and follow the last entity of the input. The
 * authorship notes are marked before the first line goes out. A stream failure is latched in
 * m_outStreamFailed, which stops the walk and keeps the result from being committed. Only a
 * completely written file takes the final name, and only after that may a validation hook be
 * called with it.
 */
#include "qln/OrvQLNFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <new>
#include <cstring>
#include <system_error>
#include <unordered_map>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/log/OrvLog.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvMemoryPort.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOption.h"
#include "options/OrvOptionE.h"
#include "options/OrvOptionInputPolicy.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListItf.h"
#include "options/OrvOptionValue.h"
#include "qln/OrvQLNAttrSlots.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNEntityGrid.h"
#include "qln/OrvQLNRegistryPause.h"
#include "qln/OrvQLNExportUtils.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNFileText.h"
#include "qln/OrvQLNTypeUtils.h"

using namespace OrvQLNFileText;

namespace
{

std::string Width4(int number)
{
    return OrvStringTools::FillUp(std::to_string(number), 4, true, ' ');
}

std::string AddrText(const void* address)
{
    if (address == nullptr)
        return "<NULL>";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", address);
    return buffer;
}

// An entity whose class is the text of a missing attribute would be written
// without a class and read back as the class of its element name, another
// type: it keeps the lines it was read from.
bool KeepsItsLines(OrvQLNEntity* entity)
{
    return OrvQLNEntity::IsMissingValueText(entity->GetOptAttrVal("Class"));
}

} // namespace

// ---- Additional entities -------------------------------------------------------

void OrvQLNFile::AddAddtlEntity(OrvQLNEntity* entity)
{
    // The pointer itself is kept, not a copy, so the entity must stay alive until
    // WriteAddtlEntities has run. Entities go out in the order they were added.
    const char* context = "OrvQLNFile::AddAddtlEntity";
    if (entity == nullptr)
    {
        if (m_debugLevel >= 1)
            Debug(context, "Do not add NULL entity");
        return;
    }
    // An entity of the infile has its own span of lines and is written there by WriteOutFile;
    // taking it here as well would put it into the file twice.
    if (entity->GetSource() == ORV_QLN_SOURCE_INFILE)
    {
        if (m_debugLevel >= 1)
            Debug(context, "Do not add entity originating from qln infile");
        return;
    }
    if (entity->GetIdAsInt() < 0)
        entity->SetArtificialIDs();
    // An entity added twice would be written twice.
    if (std::find(m_addtlEntities.begin(), m_addtlEntities.end(), entity) != m_addtlEntities.end())
        return;
    if (m_debugLevel >= 1)
    {
        Debug(context, "Adding additional entity :");
        entity->Dump(nullptr, "");
    }
    Debug(context, "Adding additional entity >" + entity->GetId() + "< >" + entity->GetClass() + "<");
    m_addtlEntities.push_back(entity);
}

void OrvQLNFile::WriteAddtlEntities()
{
    if (m_outStream == nullptr)
        return;
    // The written file has one folder style: folders and their relations only
    // in the old style, the direct version-to-file relation only in the 12.1 style.
    const bool oldStyle = OrvQLNRunModes::GetQlnFolderWriteMode() == 1;
    for (OrvQLNEntity* entity : m_addtlEntities)
    {
        if (entity == nullptr)
            continue;
        if (oldStyle ? entity->IsVersionToFileRel() != 0 : entity->IsFolderStyleEntity() != 0)
            continue;
        if (m_debugLevel >= 1)
        {
            Debug("OrvQLNFile::WriteAddtlEntities", "Writing additional entity:");
            entity->Dump(nullptr, "");
        }
        entity->Serialize(*m_outStream);
    }
}

// ---- Writing -------------------------------------------------------------------

bool OrvQLNFile::CheckOutStream(const char* where)
{
    // The failure is reported once: the flag is set with the first bad state seen, and later calls
    // only return false. A missing stream is no failure by itself, so a call without one returns
    // true unless an earlier call has failed. m_errorOccurred is set too, because CopyToFinal
    // looks at that one before it commits.
    if (m_outStream != nullptr && !m_outStream->good() && !m_outStreamFailed)
    {
        m_outStreamFailed = true;
        m_errorOccurred = 1;
        OrvQuorel::PrintSevereWarning("Writing the patched qln file " + m_outFileName + " failed (" + where + ")",
                                      "the disk may be full or a file-size limit reached");
    }
    return !m_outStreamFailed;
}

void OrvQLNFile::WriteOutFile()
{
    const char* context = "OrvQLNFile::WriteOutFile";
    if (m_outStream == nullptr)
    {
        OrvQuorel::Abort(std::string(context) + " - no out stream");
        return;
    }
    // The lines outside the entities are written as read: gone with the text.
    if (m_textReleased)
    {
        OrvQuorel::Abort(std::string("Internal error in ") + context + " - the input text has been released");
        return;
    }
    // Has to come before the loop: it records changed lines by their index, and a line already
    // written would have gone out without its mark.
    AdjustAuthorship();
    OrvQuorel::PrintInfoForced("Begin    serializing the patched qln file");
    // inEntity holds from the first line of an entity spread over several lines until its last;
    // keptAsRead says whether the lines of that entity are copied or dropped.
    bool inEntity = false;
    bool keptAsRead = false;
    auto keepsItsLines = [](OrvQLNEntity* entity)
    {
        if (!KeepsItsLines(entity))
            return false;
        OrvQuorel::PrintSevereWarning("QLN entity >" + entity->GetPrefixedId() + "< holds no class but >" +
                                      entity->GetOptAttrVal("Class") + "<, its lines are kept as they are");
        return true;
    };
    int written = 0;
    const int lineCount = static_cast<int>(LineCount());
    // Spans are in file order: two cursors find the entity starting and the
    // one ending at each line without a search.
    size_t startCursor = 0;
    size_t endCursor = 0;
    for (int n = 1; n <= lineCount && !m_outStreamFailed; ++n)
    {
        const std::string_view line = Line(static_cast<size_t>(n - 1));
        while (startCursor < m_entitySpans.size() && m_entitySpans[startCursor].startLine < n)
            ++startCursor;
        while (endCursor < m_entitySpans.size() && m_entitySpans[endCursor].endLine < n)
            ++endCursor;
        OrvQLNEntity* start = startCursor < m_entitySpans.size() && m_entitySpans[startCursor].startLine == n
                                  ? EntityOfSpan(startCursor)
                                  : nullptr;
        OrvQLNEntity* end = endCursor < m_entitySpans.size() && m_entitySpans[endCursor].endLine == n
                                ? EntityOfSpan(endCursor)
                                : nullptr;
        if (m_debugLevel >= 1)
        {
            if (m_debugLevel >= 1)
                Debug(context, "pEntityStart(" + std::to_string(n) + ") = >" + AddrText(start) + "<");
            if (m_debugLevel >= 1)
                Debug(context, "pEntityEnd  (" + std::to_string(n) + ") = >" + AddrText(end) + "<");
        }
        bool wroteEntity = false;
        // Start and end on the same line: the entity is complete at once, so inEntity must be
        // false afterwards or the following lines would be dropped.
        if (start != nullptr && end != nullptr && start == end)
        {
            inEntity = false;
            if (m_debugLevel >= 1)
            {
                if (m_debugLevel >= 1)
                    Debug(context, "Write entity >" + start->GetPrefixedId() + "|" + start->GetAddressAsStr() +
                                       "< starting (+ending) at original line " + Width4(n) + "|" + std::string(line));
                start->Dump(nullptr, "");
            }
            if (keepsItsLines(start))
                *m_outStream << line << '\n';
            else
                start->Serialize(*m_outStream);
            wroteEntity = true;
        }
        else if (!inEntity && start != nullptr)
        {
            // The whole entity is written here, at its first line, and its other lines are then
            // dropped. An entity that keeps its lines is copied line by line instead, beginning
            // with this one.
            inEntity = true;
            if (m_debugLevel >= 1)
            {
                if (m_debugLevel >= 1)
                    Debug(context, "Write entity >" + start->GetPrefixedId() + "|" + start->GetAddressAsStr() +
                                       "< starting at original line " + Width4(n) + "|" + std::string(line));
                start->Dump(nullptr, "");
            }
            keptAsRead = keepsItsLines(start);
            if (keptAsRead)
                *m_outStream << line << '\n';
            else
                start->Serialize(*m_outStream);
            wroteEntity = true;
        }
        else if (inEntity && end != nullptr)
        {
            // The last line of an entity already serialized brings nothing new. For a kept entity
            // it is the last line to copy, and keptAsRead is cleared so that it does not reach
            // past this entity.
            inEntity = false;
            if (keptAsRead)
                *m_outStream << line << '\n';
            else if (m_debugLevel >= 1)
                Debug(context, "Nothing to write at original line " + Width4(n) + "|" + std::string(line));
            keptAsRead = false;
        }
        else if (!inEntity || keptAsRead)
        {
            *m_outStream << line << '\n';
            if (m_debugLevel >= 1)
                Debug(context, "Write original line " + Width4(n) + "|" + std::string(line));
        }
        if (wroteEntity)
        {
            ++written;
            if (written % 100 == 0)
                OrvQuorel::PrintInfoForced("Finished serializing the first " + Width4(written) + " entities");
        }
        // Additional entities stand directly after the last line of the last entity, so that
        // whatever text closes the file still follows them.
        if (n == m_lastEntityEndLine && HasAddtlEntities() != 0)
            WriteAddtlEntities();
        CheckOutStream("writing");
    }
    if (m_outStream != nullptr)
        m_outStream->flush();
    // A write may have stayed in the stream's buffer and fail only now, so the state is asked
    // again after the flush, and once more in CloseOutFile, before the outcome is decided.
    CheckOutStream("flushing");
    CloseOutFile();
    OrvQuorel::DebugOutput(context, "Finished serializing the patched qln file ", m_outFileName);
    if (m_outStreamFailed)
    {
        // Nothing of the incomplete file may take the original's place.
        m_outStream.reset();
        OrvQuorel::AbortWithCode(299, "The patched qln file " + m_finalOutFileName +
                                          " could not be written completely; the original file is left untouched");
        return;
    }
    CopyToFinal();
    OrvQuorel::Print("Finished serializing the patched qln file ", m_finalOutFileName, ORV_OUT_INFO);
    using Validation = OrvOptEnum::QuorelQlnValidation;
    // The hook gets the final name, so it can run only after CopyToFinal; without an installed
    // hook the option has no effect here.
    const Validation validation = OrvOpt::QuorelQlnValidation();
    if ((validation == Validation::All || validation == Validation::QlnPatch) && g_Hooks.validate != nullptr)
        g_Hooks.validate(m_finalOutFileName);
}

void OrvQLNFile::AdjustAuthorship()
{
    OrvProcessorInfo* info = OrvProcessorInfo::GetInstance();
    const std::string suffix = " [rewritten (patched) by " + info->GetProductName(0) + " R" + info->GetVersion() + "]";
    // Set as soon as a note applies, even if the line needs no new mark or belongs to a kept
    // entity. The message at the end therefore means that no line held such a note.
    bool changed = false;
    const char* const authors[] = {"File written by Pernix/Quellin", "File written by Quellin server",
                                   "File written by pelsan", "File written by Wendonx/Quellin"};
    // The lines of an entity written anew are replaced by its serialization
    // anyway; those of an entity that keeps its lines hold values: a value
    // that quotes a note stays as it was read.
    auto inKeptEntity = [this](size_t index)
    {
        // Spans are in file order and apart: only the last one starting at
        // or before the line can hold it.
        const int n = static_cast<int>(index) + 1;
        auto found = std::upper_bound(m_entitySpans.begin(), m_entitySpans.end(), n,
                                      [](int value, const EntitySpan& span) { return value < span.startLine; });
        if (found == m_entitySpans.begin())
            return false;
        --found;
        return found->endLine >= n && KeepsItsLines(EntityOfSpan(static_cast<size_t>(found - m_entitySpans.begin())));
    };
    for (size_t index = 0; index < LineCount(); ++index)
    {
        // A line is copied only when one of the notes is in it.
        std::string_view view = Line(index);
        if (view.find("File written by ") == std::string_view::npos)
            continue;
        const bool keptAsRead = inKeptEntity(index);
        std::string line(view);
        bool lineChanged = false;
        for (size_t i = 0; i < 4; ++i)
        {
            const std::string author = authors[i];
            // The first note counts only at the end of the line, the others anywhere in it. Once
            // marked, a line with the first note ends in the mark instead, so a rerun does not
            // take it up again.
            const bool applies = i == 0 ? EndsWith(line, author) : line.find(author) != std::string::npos;
            if (!applies)
                continue;
            changed = true;
            // Each patch puts its mark straight after the note, before the
            // marks of earlier patches; a note already followed by this very
            // mark keeps its bytes, so that a rerun changes nothing.
            std::string marked;
            size_t copied = 0;
            // Copies the line piece by piece and puts the mark behind each occurrence of the note.
            // With N for the note, M for this mark and E for an earlier, different one, NE becomes
            // NME, and NME stays as it is.
            for (size_t at = line.find(author); at != std::string::npos; at = line.find(author, at + author.size()))
            {
                const size_t after = at + author.size();
                marked.append(line, copied, after - copied);
                copied = after;
                if (line.compare(after, suffix.size(), suffix) != 0)
                    marked += suffix;
            }
            marked.append(line, copied, std::string::npos);
            if (marked != line)
            {
                line = std::move(marked);
                lineChanged = true;
            }
        }
        if (lineChanged && !keptAsRead)
        {
            m_changedLines[index] = std::move(line);
            m_inLinesMade = false;
        }
    }
    if (!changed)
        OrvQuorel::Print("Could not adjust 'authorship' of written/patched qln file", "", ORV_OUT_INFO);
}

void OrvQLNFile::CloseOutFile()
{
    // Flushes and looks for a failure, but does not let go of the stream: CopyToFinal still needs
    // it for the commit.
    if (m_outStream == nullptr)
        return;
    m_outStream->flush();
    if (m_outStream->fail())
        CheckOutStream("closing");
}

// The patch lies beside the original and takes its name in one rename, so
// that the original stays whole until the patch is complete.
void OrvQLNFile::CopyToFinal()
{
    // A second call ends here as well, because the first one moved the stream away.
    if (m_finalOutFileName.empty() || m_outStream == nullptr)
    {
        OrvQuorel::Abort("Internal error in OrvQLNFile::CopyToFinal");
        return;
    }
    // The stream moves into a local, so it is released on every way out of the method, committed
    // or not.
    std::unique_ptr<OrvReplacingFile> stream = std::move(m_outStream);
    if (m_errorOccurred != 0)
    {
        OrvQuorel::PrintSevereWarning("An error occurred during qln file patch, leave the original file untouched : " +
                                      m_inFileName);
        return;
    }
    OrvQuorel::DebugOutput("", "Moving the temporary patch file " + m_outFileName,
                           "to it's final destination " + m_finalOutFileName);
    if (!stream->Commit())
    {
        OrvQuorel::AbortWithCode(299, "The temporary patch file " + m_outFileName + " cannot take the place of " +
                                          m_finalOutFileName + " (" + stream->Reason() +
                                          "); the original file is left untouched");
        return;
    }
    if (OrvFileTools::FileExists(m_finalOutFileName) == 0)
        OrvQuorel::Abort("Final patched qln file does not exist ! " + m_finalOutFileName);
}

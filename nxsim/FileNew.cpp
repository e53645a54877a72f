/*
 * Gathers the settings of a new part and turns them into a part of the session on Commit. The
 * setters only store values, so nothing is checked before Commit. Commit fills a record, from a
 * template unless a blank one is asked for, hands the part to the collection, marks it modified
 * and makes it the displayed part.
 */
#include "nxsim/FileNew.h"

#include <cstdlib>
#include <memory>

#include "nxsim/NXException.h"
#include "nxsim/PartCollection.h"
#include "nxsim/PartFile.h"
#include "nxsim/Simulator.h"

namespace NXOpen
{

FileNew::FileNew(PartCollection* parts) : m_parts(parts) {}
void FileNew::SetTemplateFileName(const NXString& name)
{
    m_template = name.str();
}
// The stand-in's part files record no application.
void FileNew::SetApplication(int /*application*/) {}
void FileNew::SetUnits(int units)
{
    m_units = units;
}
void FileNew::SetNewFileName(const NXString& name)
{
    m_newFileName = name.str();
}
// The stand-in's part files record no master part.
void FileNew::SetMasterFileName(const NXString& /*name*/) {}
void FileNew::SetUseBlankTemplate(bool blank)
{
    m_blank = blank;
}
// The builder holds nothing that needs releasing.
void FileNew::Destroy() {}

NXObject* FileNew::Commit()
{
    if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("create-throws", m_newFileName))
    {
        throw NXException(f->args.empty() ? "" : f->args[0]);
    }
    // Refuses a name already loaded in the session, which may have no file yet, as well as a file
    // on disk that differs only in case.
    if (m_parts->FindLoaded(m_newFileName) != nullptr || !nxsim::ResolveCaseInsensitive(m_newFileName).empty())
    {
        throw NXException("File already exists >" + m_newFileName + "<");
    }
    nxsim::PartRecord record;
    record.units = m_units == 0 ? "INCH" : "MM";
    if (!m_blank)
    {
        // Template names without a directory are looked for in NXSIM_TEMPLATE_DIR.
        std::string path = m_template;
        const char* templateDir = std::getenv("NXSIM_TEMPLATE_DIR");
        // With the directory "/t", "a.prt" becomes "/t/a.prt", while "x/a.prt" stays as it is.
        if (path.find('/') == std::string::npos && templateDir != nullptr)
        {
            path = std::string(templateDir) + "/" + path;
        }
        std::string disk = nxsim::ResolveCaseInsensitive(path);
        std::string error;
        if (disk.empty() || nxsim::ReadPartFile(disk, record, error) != nxsim::ReadResult::Ok)
        {
            throw NXException("Cannot use template >" + m_template + "<");
        }
        // The new part must not share the uid and history read from the template.
        record.uid.clear();
        record.history.clear();
    }
    Part* part = m_parts->AddPart(std::make_unique<Part>(m_newFileName, "", std::move(record)));
    part->MarkModified();
    m_parts->SetDisplay(part, true, true, nullptr);
    return part;
}

} // namespace NXOpen

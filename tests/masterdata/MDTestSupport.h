#pragma once

#include <memory>
#include <string>

#include "asm/AsmStruct.h"
#include "masterdata/OrvMDManager.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNTypeUtils.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/support/OrvMasterDataTestState.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvAsmTestState.h"

// The structure model's fixture with the master-data state and the QLN file
// (which owns the entities made here) back to their start.
class MDTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        OrvMasterDataTestState::ResetMDManager();
        OrvQLNTestState::ResetFile();
    }
    void TearDown() override
    {
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvQLNTestState::ResetFile();
        OrvMasterDataTestState::ResetMDManager();
        AsmTest::TearDown();
    }

    // An entity of the class, owned by the QLN file; of another registered
    // type when the class is none.
    static OrvQLNEntity* Entity(const std::string& cls, const std::string& id, const std::string& type = "")
    {
        auto entity =
            std::make_unique<OrvQLNEntity>(OrvQLNTypeUtils::Qlnify(type.empty() ? cls : type), ORV_QLN_SOURCE_INTERNAL);
        entity->SetId(id, 0);
        entity->SetAttrValISO8859("Class", cls);
        return OrvQLNFile::GetInstance()->AdoptEntity(std::move(entity));
    }

    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    size_t CountLogged(const std::string& text) const
    {
        const std::string log = FileLog();
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }
};

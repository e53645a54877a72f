#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/strings/OrvError.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvLogContext.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvZipTools.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNTypeUtils.h"
#include "tests/common/HookOptions.h"

namespace
{

class OrvQLNEntityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OrvQuorel::Reset();
        OrvLogContext::Reset();
        mSavedHooks = OrvHooks::Installed();
        OrvQuorel::InstallHooks();
        mOptions.emplace();
        mOptions->Set("QuorelVerbosity", "Trace");
        mOptions->Set("QuorelWriteErrorFile", "No");
        mOldConsole = smpConsoleLog->GetStream();
        mOldFile = smpFileLog->GetStream();
        smpConsoleLog->SetStream(&mLog);
        smpFileLog->SetStream(&mLog);
        OrvQLNEntity::ResetRegistry();
        OrvQLNTypeUtils::Reset();
        OrvQLNTypeUtils::RegisterAllTypes();
    }
    void TearDown() override
    {
        smpConsoleLog->SetStream(mOldConsole);
        smpFileLog->SetStream(mOldFile);
        OrvQLNTypeUtils::Reset();
        OrvQLNEntity::ResetRegistry();
        OrvQuorel::Reset();
        OrvLogContext::Reset();
        mOptions.reset();
        OrvHooks::Installed() = mSavedHooks;
    }
    std::string Log() const { return mLog.str(); }

    OrvHooks::Table mSavedHooks;
    std::optional<HookOptions> mOptions;
    std::ostringstream mLog;
    std::ostream* mOldConsole = nullptr;
    std::ostream* mOldFile = nullptr;
};

TEST_F(OrvQLNEntityTest, IdPrefixRules)
{
    struct Case
    {
        const char* given;
        const char* id;
        const char* prefixed;
    } cases[] = {{"ID42", "42", "ID42"},
                 {"id42", "42", "ID42"},
                 {"42", "42", "ID42"},
                 {"Id42", "Id42", "IDId42"},
                 {"ID", "", "ID"}};
    for (const Case& c : cases)
    {
        OrvQLNEntity entity("J0prtver", ORV_QLN_SOURCE_INFILE);
        entity.SetId(c.given, 0);
        EXPECT_EQ(entity.GetId(), c.id) << c.given;
        EXPECT_EQ(entity.GetPrefixedId(), c.prefixed) << c.given;
    }
    OrvQLNEntity fresh("J0prtver", ORV_QLN_SOURCE_INFILE);
    EXPECT_EQ(fresh.GetIdAsInt(), -1);
    EXPECT_EQ(fresh.GetOutputId(), "IDARTIFIC" + fresh.GetAddressAsStr());
    fresh.SetId("0012", 0);
    EXPECT_EQ(fresh.GetIdAsInt(), 12);
    EXPECT_EQ(fresh.GetOutputId(), "ID0012");
}

TEST_F(OrvQLNEntityTest, ConstructionAndClass)
{
    OrvQLNEntity version("J0prtver", ORV_QLN_SOURCE_INTERNAL);
    EXPECT_EQ(version.GetAttrVal("Class"), "j0PrtVer"); // the registered form
    EXPECT_EQ(version.GetAttrEncoding("Class"), ORV_QLN_ATTR_ENCODING_ISO8859);
    EXPECT_EQ(version.GetClass(), "j0PrtVer");
    EXPECT_EQ(version.IsVersion(), 1);
    EXPECT_EQ(version.IsMaster(), 0);
    bool aborted = false;
    try
    {
        OrvQLNEntity unknown("Nosuchtype", ORV_QLN_SOURCE_INFILE);
    }
    catch (const OrvError& error)
    {
        aborted = error.GetMessage().find("Bad type in ctor of OrvQLNEntity : Nosuchtype") != std::string::npos;
    }
    EXPECT_TRUE(aborted);
    OrvQLNTypeUtils::SetRegistrationChecks(0);
    OrvQLNEntity any("Nosuchtype", ORV_QLN_SOURCE_INFILE);
    EXPECT_EQ(any.IsMaster() + any.IsVersion() + any.IsRelation(), 3);
}

TEST_F(OrvQLNEntityTest, AttributeStore)
{
    OrvQLNEntity entity("J0prtver", ORV_QLN_SOURCE_INFILE);
    entity.SetAttrVal("b", "1", ORV_QLN_ATTR_ENCODING_UTF8);
    entity.SetAttrVal("a", "2", ORV_QLN_ATTR_ENCODING_ISO8859);
    entity.SetAttrVal("A", "3", ORV_QLN_ATTR_ENCODING_UTF8); // same attribute, keeps its encoding
    EXPECT_EQ(entity.GetAttrPosition("B"), 1);
    EXPECT_EQ(entity.GetAttrPosition("a"), 2);
    EXPECT_EQ(entity.GetAttrVal("a"), "3");
    EXPECT_EQ(entity.GetAttrEncoding("a"), ORV_QLN_ATTR_ENCODING_ISO8859);
    entity.SetAttrVal("new", "x", ORV_QLN_ATTR_ENCODING_UNDEFINED);
    EXPECT_NE(Log().find("with undefined encoding, switching to default encoding"), std::string::npos);
    EXPECT_EQ(entity.GetAttrEncoding("new"), ORV_QLN_ATTR_ENCODING_UTF8);

    EXPECT_EQ(entity.GetOptAttrVal("missing"), "");
    EXPECT_NE(entity.GetAttrVal("missing").find(": unknown attrval for attr [missing] within qln entity"),
              std::string::npos);
    EXPECT_EQ(entity.GetAttrValType("missing"), ORV_QLN_ATTR_VAL_PLAIN);
    EXPECT_EQ(entity.GetAttrEncoding("missing"), ORV_QLN_ATTR_ENCODING_UNDEFINED);
    entity.SetAttrEncoding("missing", ORV_QLN_ATTR_ENCODING_UTF8);
    EXPECT_NE(Log().find("Trying to SetAttrEncoding for non-existing attribute missing"), std::string::npos);
    EXPECT_EQ(entity.HasAttr("missing"), 0);

    entity.SetAttrVal("x-id", "ID42", ORV_QLN_ATTR_ENCODING_UTF8);
    EXPECT_EQ(entity.GetId(), "42");
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID42"), &entity);

    entity.ConcatAttrVal("c", "x");
    entity.ConcatAttrVal("c", "y");
    EXPECT_EQ(entity.GetAttrVal("c"), "xy");
    entity.AppendAttrVal("L", "a", 1);
    entity.AppendAttrVal("L", "b", 1);
    entity.AppendAttrVal("L", "b", 1);
    EXPECT_EQ(entity.GetAttrVal("L"), "a||b");
    EXPECT_EQ(entity.IsListAttr("L"), 1);
    entity.SetAttrVal("j0standardsMatrix", "", ORV_QLN_ATTR_ENCODING_UTF8);
    EXPECT_EQ(entity.IsMatrixAttr("J0standardsmatrix"), 1);
}

TEST_F(OrvQLNEntityTest, ReplaceCopyAndRegistry)
{
    auto* original = new OrvQLNEntity("J0nxprt", ORV_QLN_SOURCE_INFILE);
    original->SetId("7", 0);
    original->SetAttrVal("Name", "X", ORV_QLN_ATTR_ENCODING_UTF8);
    original->SetAttrVal("Path", "a/X", ORV_QLN_ATTR_ENCODING_UTF8);
    original->SetAttrVal("Obid", "X", ORV_QLN_ATTR_ENCODING_UTF8);
    original->ReplaceAttrVals("X", "Y", {});
    EXPECT_EQ(original->GetAttrVal("Name"), "Y");
    EXPECT_EQ(original->GetAttrVal("Path"), "a/X");
    EXPECT_EQ(original->GetAttrVal("Obid"), "X");

    auto* copy = new OrvQLNEntity(*original);
    EXPECT_TRUE(copy->Equals(original));
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID7"), copy);
    delete copy;
    // The registry never hands out a deleted entity.
    EXPECT_EQ(OrvQLNEntity::GetEntityByPrefixedId("ID7"), nullptr);
    copy = new OrvQLNEntity(*original);
    copy->SetAttrValISO8859("Name", "Y");
    EXPECT_FALSE(copy->Equals(original)); // only the encoding differs
    delete copy;
    delete original;
}

TEST_F(OrvQLNEntityTest, SerializeAndDump)
{
    OrvQLNEntity entity("J0prtver", ORV_QLN_SOURCE_INFILE);
    entity.SetId("1234", 0);
    entity.SetAttrVal("Name", "A&B <1>", ORV_QLN_ATTR_ENCODING_UTF8);
    entity.SetAttrVal("Comment", "c", ORV_QLN_ATTR_ENCODING_UTF8);
    entity.ActivateAttr("Comment", 0);
    std::ostringstream out;
    entity.Serialize(out);
    EXPECT_EQ(out.str(), "<J0prtver x-id=\"ID1234\"\n  Class=\"j0PrtVer\"\n  Name=\"A&amp;B &lt;1&gt;\"\n/>\n");
    entity.SetOutputActivation(ORV_QLN_OUTPUT_NEVER);
    std::ostringstream none;
    entity.Serialize(none);
    EXPECT_EQ(none.str(), "");

    mLog.str("");
    const int indentation = 2;
    entity.Dump(&indentation, "");
    const std::string classLine = "  Class                [#000] = >j0PrtVer<   ";
    const size_t at = Log().find(classLine);
    ASSERT_NE(at, std::string::npos) << Log();
    EXPECT_EQ(Log().substr(at + 2, 80), classLine.substr(2) + std::string(28, ' ') + "[ISO8859]");
    EXPECT_NE(Log().find("  Entity is NOT activated for any output"), std::string::npos);
}

} // namespace

TEST_F(OrvQLNEntityTest, ZipToolsContainedFilesAttribute)
{
    const int checks = OrvQLNTypeUtils::GetRegistrationChecks();
    OrvQLNTypeUtils::SetRegistrationChecks(0);
    OrvQLNEntity entity("j0Note", ORV_QLN_SOURCE_INTERNAL);
    OrvQLNTypeUtils::SetRegistrationChecks(checks);
    OrvZipTools::AddContainedFiles(&entity, std::list<std::string>{"k\\a.sim", "k\\b.prt"});
    EXPECT_EQ(entity.GetOptAttrVal("Containedfiles"), "\"k\\a.sim\"\n" + std::string(18, ' ') + "\"k\\b.prt\"");
    OrvZipTools::AddContainedFiles(&entity, std::list<std::string>{});
    EXPECT_NE(Log().find("Attribute >Containedfiles< already exists in qln entity >"), std::string::npos) << Log();
    EXPECT_EQ(entity.GetOptAttrVal("Containedfiles"), "");
}

// The model list: lookups with the "/NULL" default, ids, current model.

#include <gtest/gtest.h>

#include <sstream>

#include "base/log/OrvLog.h"
#include "base/strings/OrvStyling.h"
#include "asm/OrvModel.h"
#include "asm/OrvModelList.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

// The list and the id counter are shared by the whole process. Both are reset before each test,
// since the tests expect the first model to get id 1.
class OrvModelListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OrvAsmTestState::ResetModelList();
        OrvAsmTestState::ResetModelIds();
    }
    void TearDown() override { OrvAsmTestState::ResetModelList(); }
    OrvModelList& List() { return *OrvModelList::GetInstance(); }
};

TEST_F(OrvModelListTest, NullKeyFallsBackToTheLastDefaultModel)
{
    OrvModel* models[4];
    for (int i = 0; i < 4; ++i)
        models[i] = List().AddModel(0, "k" + std::to_string(i));
    models[1]->SetDefault(true);
    models[3]->SetDefault(true);
    // SetDefault does not clear the flag on other models, so two defaults coexist here: the
    // "/NULL" key finds the last one, k3, and GetDefaultModel the first, k1.
    EXPECT_EQ(List().FindModelOrDefault("/NULL"), models[3]);
    EXPECT_EQ(List().GetDefaultModel(), models[1]);
    EXPECT_EQ(List().FindModelOrDefault("k2"), models[2]);
    EXPECT_EQ(List().FindModelOrDefault("missing"), nullptr);

    EXPECT_TRUE(List().SetCurrentModel("k2"));
    EXPECT_EQ(List().GetCurrentModelId(), models[2]->GetId());
    // A failed change does not keep k2 as the current model. It leaves none, and the id then reads
    // 0.
    EXPECT_FALSE(List().SetCurrentModel("missing"));
    EXPECT_EQ(List().GetCurrentModel(), nullptr);
    EXPECT_EQ(List().GetCurrentModelId(), 0);
}

TEST_F(OrvModelListTest, IdsKeepCountingAcrossRemovalAndRemovingTheCurrentModelClearsIt)
{
    OrvModel* first = List().AddModel(0, "a");
    EXPECT_EQ(first->GetId(), 1);
    List().SetCurrentModel(first);
    List().RemoveModel("a");
    EXPECT_EQ(List().GetCurrentModel(), nullptr);
    // Id 1 went with "a" and is not handed out again, although the list is empty at this point.
    EXPECT_EQ(List().AddModel(0, "b")->GetId(), 2);
    EXPECT_EQ(List().AddModel(0, "c")->GetId(), 3);
    // Removing an unknown key changes nothing, so "b" and "c" remain.
    List().RemoveModel("nothing");
    EXPECT_EQ(List().GetNumModels(), 2);
}

TEST_F(OrvModelListTest, ModelKeepsCopiesOfItsStylingsAndDumps)
{
    OrvModel* model = List().AddModel(7, "key");
    model->SetName("name");
    // A null styling is ignored and leaves no entry behind.
    model->AddStyling(1, nullptr);
    EXPECT_FALSE(model->HasStylingFor(1));
    {
        // The styling dies at the end of this block, so the checks after it can only be met by a
        // copy the model holds.
        OrvStyling styling("s", COLOR{});
        model->AddStyling(1, &styling);
        model->AddStyling(1, &styling); // replaces
    }
    ASSERT_NE(model->GetStyling(1), nullptr);
    EXPECT_EQ(model->GetStyling(1)->GetName(), "s");
    EXPECT_EQ(model->NextNumber(), 1000001);

    // A null log is accepted, so callers need not test for one.
    model->Dump(nullptr);
    std::ostringstream out;
    OrvLog log;
    log.SetStream(&out);
    model->Dump(&log);
    EXPECT_EQ(out.str(), "OrvModel - key\n" + std::string(40, '=') +
                             "\nName:           name\nDescription:    \nID:             1\n\n");
}

} // namespace

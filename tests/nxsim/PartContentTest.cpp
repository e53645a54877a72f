// Part content of the stand-in: the records round-trip through a save, UF
// cycles the objects, expression changes write through, broken WAVE links are
// re-resolved once their source is loaded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NxsimTestSupport.h"
#include "nxsim/NXOpen.h"
#include "nxsim/PartContent.h"
#include "nxsim/PartFile.h"
#include "nxsim/Simulator.h"
#include "nxsim/uf_content.h"

namespace
{

using nxsimtest::TempDir;
using nxsimtest::WriteFile;

// The fields of a record are split at |, a lone - means no value, and \| puts a real bar into a
// text. The tests count on details here: the two expressions differ in their flags, feat 12 has a
// recorded source path but no name, and feat 13 has not even a type. Adding or reordering records
// changes the counts and indexes checked below.
const char* const kContent = "comp 1|C|child.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0|1\n"
                             "expr 1|p1|Number|1|1|\"plate\"::p7|7|-\n"
                             "expr 2|hidden|String|0|0|x|-|a \\| comment\n"
                             "iref \"plate\"::p7\n"
                             "feat 11|LINKED_BODY|LINK(1)|asm|plate, bolt|0|-|pilo|1\n"
                             "feat 12|LINKED_CURVE|-|-|-|1|/old/sketch.prt|none|0\n"
                             "feat 13|-|-|-|-|0|-|none|0\n"
                             "drawing 21|SHEET1\n"
                             "view 22|FRONT@1|1|0\n"
                             "cst 31|TOUCH|SOLVED|0|1\n"
                             "pmi 41|NOTE\n";

// The simulator is one shared object for the whole process, so it is reset both before and after
// each test. Otherwise open parts, pending faults or the allocation count of one test would show
// up in the next.
class PartContentTest : public ::testing::Test
{
protected:
    void SetUp() override { nxsim::Simulator::Reset(); }
    void TearDown() override { nxsim::Simulator::Reset(); }
    NXOpen::BasePart* Open(const std::string& path)
    {
        // OpenBase hands the load status back through the pointer and the caller has to delete it.
        // It starts as null so that the delete is harmless if nothing was handed back.
        NXOpen::PartLoadStatus* status = nullptr;
        NXOpen::BasePart* part = NXOpen::Session::GetSession()->Parts()->OpenBase(path, &status);
        delete status;
        return part;
    }
    TempDir dir_;
};

TEST_F(PartContentTest, RecordsRoundTripAndUnknownLinesStay)
{
    std::string text = std::string("NXSIM-PART 1\npart uid=U|units=MM|piece=0|family=0|jt_source=-|ood=0\n") +
                       "Arrangements\n" + kContent + "future 1|2\n";
    nxsim::PartRecord record;
    std::string error;
    ASSERT_EQ(nxsim::ReadResult::Ok, nxsim::ParsePartText(text, record, error)) << error;
    ASSERT_EQ(2u, record.expressions.size());
    // The record holds a \| comment, which has to stay one field; splitting at that bar would cut
    // the comment to its first part.
    EXPECT_EQ("a | comment", record.expressions[1].comment);
    EXPECT_FALSE(record.expressions[1].readable);
    ASSERT_EQ(3u, record.features.size());
    EXPECT_FALSE(record.features[1].hasName);
    EXPECT_EQ("/old/sketch.prt", record.features[1].brokenSource);
    EXPECT_TRUE(record.components[0].drafting);
    // The second text is compared with the first written text, not with the input, because the
    // writer may put records into its own order. The two searches that follow then check that an
    // unknown record and a feature full of - fields come out as they went in.
    std::string written = nxsim::FormatPartText(record);
    nxsim::PartRecord again;
    ASSERT_EQ(nxsim::ReadResult::Ok, nxsim::ParsePartText(written, again, error));
    EXPECT_EQ(written, nxsim::FormatPartText(again));
    EXPECT_NE(std::string::npos, written.find("future 1|2\n"));
    EXPECT_NE(std::string::npos, written.find("feat 12|LINKED_CURVE|-|-|-|1|/old/sketch.prt|none|0\n"));
    // A bad transform kind makes the file invalid rather than silently different.
    EXPECT_EQ(nxsim::ReadResult::Invalid,
              nxsim::ParsePartText("NXSIM-PART 1\nfeat 1|LINKED_X|n|o|s|0|-|skew|0\n", record, error));
}

TEST_F(PartContentTest, UfSeesFeaturesDrawingsAndLinks)
{
    // piece=1 in this header is what the enforce query further down reports as 1.
    WriteFile(dir_ / "asm.prt", std::string("NXSIM-PART 1\npart uid=|units=MM|piece=1\n") + kContent);
    NXOpen::BasePart* part = Open(dir_ / "asm.prt");
    ASSERT_NE(nullptr, part);
    std::vector<std::string> types;
    std::vector<tag_t> links;
    // The cycle starts from NULL_TAG, each call returns the object after the one passed in, and
    // NULL_TAG again marks the end.
    for (tag_t object = UF_OBJ_cycle_all(part->Tag(), NULL_TAG); object != NULL_TAG;
         object = UF_OBJ_cycle_all(part->Tag(), object))
    {
        // The pointer is set to null on every turn, so an object without a feature type cannot
        // leave the string of the previous turn to be freed twice.
        char* type = nullptr;
        UF_MODL_ask_feat_type(object, &type);
        if (type != nullptr)
        {
            types.push_back(type);
            // The tags are kept in cycle order, so links[0] is feat 11 with a named source and
            // links[1] is feat 12, the broken link.
            if (types.back().compare(0, 7, "LINKED_") == 0)
                links.push_back(object);
        }
        UF_free(type);
    }
    EXPECT_EQ((std::vector<std::string>{"LINKED_BODY", "LINKED_CURVE"}), types);
    tag_t drawing = NULL_TAG;
    // The tag is both input and output. With one drawing in the part, the first call turns
    // NULL_TAG into its tag and the second turns that tag back into NULL_TAG, still returning 0.
    EXPECT_EQ(0, UF_OBJ_cycle_objs_in_part(part->Tag(), UF_drawing_type, &drawing));
    EXPECT_NE(NULL_TAG, drawing);
    EXPECT_EQ(0, UF_OBJ_cycle_objs_in_part(part->Tag(), UF_drawing_type, &drawing));
    EXPECT_EQ(NULL_TAG, drawing);
    EXPECT_EQ(1u, part->DraftingViews()->ToArray().size());
    logical enforced = 0;
    EXPECT_EQ(0, UF_PART_ask_enforce_piece_part(part->Tag(), &enforced));
    EXPECT_EQ(1, enforced);

    ASSERT_EQ(2u, links.size());
    UF_WAVE_linked_feature_info_t info;
    UF_WAVE_init_linked_feature_info(&info);
    EXPECT_EQ(0, UF_WAVE_ask_linked_feature_info(links[0], &info));
    EXPECT_STREQ("plate, bolt", info.source_part_name);
    UF_WAVE_free_linked_feature_info(&info);
    // The pilo record gives a transform object that can be asked for its kind. The record with
    // none succeeds as well, but must overwrite the tag of the first call with NULL_TAG.
    tag_t xform = NULL_TAG;
    EXPECT_EQ(0, UF_WAVE_ask_link_xform(links[0], &xform));
    EXPECT_EQ(1, UF_WAVE_is_pilo_xform(xform));
    EXPECT_EQ(0, UF_WAVE_ask_link_xform(links[1], &xform));
    EXPECT_EQ(NULL_TAG, xform);

    // The broken link: no source until a part named like its recorded source is loaded.
    logical broken = 0;
    EXPECT_EQ(0, UF_WAVE_is_link_broken(links[1], &broken));
    EXPECT_EQ(1, broken);
    char* source = nullptr;
    char* handle = nullptr;
    EXPECT_EQ(0, UF_WAVE_ask_broken_link_source_part(links[1], &source, &handle));
    EXPECT_STREQ("/old/sketch.prt", source);
    UF_free(source);
    UF_free(handle);
    // The new part lies in the temporary folder and not in /old, so the link can only match by
    // file name. No call asks for an update: opening the part is enough for the next query to find
    // the link whole.
    WriteFile(dir_ / "sketch.prt", "NXSIM-PART 1\n");
    ASSERT_NE(nullptr, Open(dir_ / "sketch.prt"));
    EXPECT_EQ(0, UF_WAVE_is_link_broken(links[1], &broken));
    EXPECT_EQ(0, broken);
    UF_WAVE_init_linked_feature_info(&info);
    UF_WAVE_ask_linked_feature_info(links[1], &info);
    EXPECT_STREQ("sketch", info.source_part_name);
    // The source part is now known by its name without folder and extension, but the record of
    // feat 12 names no feature, so this pointer stays null.
    EXPECT_EQ(nullptr, info.feature_name);
    UF_WAVE_free_linked_feature_info(&info);
    // Each string and info structure handed out above has been released by now; a forgotten
    // UF_free would leave the count above zero.
    EXPECT_EQ(0, nxsim::Simulator::Get().allocations);
}

TEST_F(PartContentTest, ExpressionsWriteThroughAndFaultsReachThem)
{
    WriteFile(dir_ / "e.prt", std::string("NXSIM-PART 1\n") + kContent);
    NXOpen::BasePart* part = Open(dir_ / "e.prt");
    ASSERT_NE(nullptr, part);
    NXOpen::ExpressionCollection* expressions = part->Expressions();
    ASSERT_NE(nullptr, expressions);
    // Two expressions are in the part, but the one with both flags at 0 is left out. FindObject
    // below still finds it by name, and only reading its value throws.
    EXPECT_EQ(1u, expressions->GetVisibleExpressions().size());
    NXOpen::Expression* p1 = expressions->FindObject("p1");
    EXPECT_EQ("p1=\"plate\"::p7", p1->Equation().str());
    EXPECT_THROW(expressions->FindObject("hidden")->StringValue(), NXOpen::NXException);
    // A fault names the part file, the kind of fault and the message to throw; times=1 uses it up
    // after one hit. So the first assignment throws and must leave the old formula, and the second
    // one goes through.
    nxsim::Simulator::Get().AddFault("e.prt expression-set-throws \"locked\" times=1");
    EXPECT_THROW(p1->SetRightHandSide("9"), NXOpen::NXException);
    EXPECT_EQ("p1=\"plate\"::p7", p1->Equation().str());
    p1->SetRightHandSide("8");
    p1->EditComment("was \"plate\"::p7");
    EXPECT_TRUE(part->IsModified());
    // Save returns a status object that belongs to the caller, so it is deleted at once.
    delete part->Save(NXOpen::BasePart::SaveComponentsFalse, NXOpen::BasePart::CloseAfterSaveFalse);
    nxsim::PartRecord saved;
    std::string error;
    // The file is read back directly instead of asking the session, which proves that the edits
    // reached the disk. The constraint count shows that records the edits did not touch are saved
    // too.
    ASSERT_EQ(nxsim::ReadResult::Ok, nxsim::ReadPartFile(dir_ / "e.prt", saved, error));
    EXPECT_EQ("8", saved.expressions[0].formula);
    EXPECT_EQ("was \"plate\"::p7", saved.expressions[0].comment);
    EXPECT_EQ(1u, saved.constraints.size());

    nxsim::Simulator::Get().AddFault("e.prt expressions-throw \"refused\" times=1");
    EXPECT_THROW(expressions->GetInterpartReferences(), NXOpen::NXException);
    EXPECT_EQ(1u, expressions->GetInterpartReferences().size());
    // This fault makes the collection itself null instead of throwing, so callers have to check
    // the pointer.
    nxsim::Simulator::Get().AddFault("e.prt no-expressions times=1");
    EXPECT_EQ(nullptr, part->Expressions());
}

// The expression as NX shows it: right-hand side with the comment, typed
// values, literal formulas giving the value, and the scripted exceptions of one
// expression.
TEST_F(PartContentTest, ExpressionValuesCommentsAndScriptedExceptions)
{
    // After the name come the type, two flags, the formula, the value and the comment. The comment
    // of s contains // itself, to show that only the first one divides formula and comment.
    WriteFile(dir_ / "v.prt", "NXSIM-PART 1\n"
                              "expr 1|s|String|1|1|\"abc\"|abc|note // more\n"
                              "expr 2|n|Number|1|1|2.5|2.5|-\n"
                              "expr 3|i|Integer|1|1|7|7|-\n"
                              "expr 4|b|Boolean|1|1|true|1|-\n");
    NXOpen::BasePart* part = Open(dir_ / "v.prt");
    ASSERT_NE(nullptr, part);
    NXOpen::ExpressionCollection* expressions = part->Expressions();
    NXOpen::Expression* s = expressions->FindObject("s");
    EXPECT_EQ("\"abc\" //note // more", s->RightHandSide().str());
    EXPECT_EQ("s=\"abc\" //note // more", s->Equation().str());
    EXPECT_EQ("abc", s->StringValue().str());
    EXPECT_DOUBLE_EQ(2.5, expressions->FindObject("n")->GetValueUsingUnits(NXOpen::Expression::UnitsOptionBase));
    EXPECT_EQ(7, expressions->FindObject("i")->IntegerValue());
    EXPECT_TRUE(expressions->FindObject("b")->BooleanValue());

    // A literal formula gives the value; " //" starts a new comment.
    s->SetRightHandSide("\"xyz\" //was abc");
    EXPECT_EQ("xyz", s->StringValue().str());
    EXPECT_EQ("\"xyz\" //was abc", s->RightHandSide().str());
    // An open quote and a text with nothing in front of the comment are both refused.
    EXPECT_THROW(s->SetRightHandSide("\"unbalanced"), NXOpen::NXException);
    EXPECT_THROW(s->SetRightHandSide(" //only a comment"), NXOpen::NXException);

    // Faults naming one expression leave the others alone.
    nxsim::Simulator::Get().AddFault("v.prt expression-value-throws \"Failed to open %s.\" n");
    nxsim::Simulator::Get().AddFault("v.prt expression-read-throws \"Data error\" i times=1");
    nxsim::Simulator::Get().AddFault("v.prt expression-comment-throws \"locked\" times=1");
    EXPECT_THROW(expressions->FindObject("n")->GetValueUsingUnits(NXOpen::Expression::UnitsOptionBase),
                 NXOpen::NXException);
    EXPECT_EQ("xyz", s->StringValue().str());
    EXPECT_EQ("String", s->Type().str());
    EXPECT_THROW(expressions->FindObject("i")->Type(), NXOpen::NXException);
    EXPECT_EQ("Integer", expressions->FindObject("i")->Type().str());
    EXPECT_THROW(s->EditComment("x"), NXOpen::NXException);
    s->EditComment("x");
    // Only the comment has changed; the formula set earlier is still in front of it.
    EXPECT_EQ("\"xyz\" //x", s->RightHandSide().str());
}

} // namespace

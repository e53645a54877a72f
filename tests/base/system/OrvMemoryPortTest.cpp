/*
 * Checks how a restart with glibc's huge page heap is planned and how the caller's GLIBC_TUNABLES
 * comes back afterwards. The first test hands values straight to PlanHugePageHeap and compares the
 * plan; the second sets the environment a restarted process would find and calls
 * RestartWithHugePageHeap. The saved text links the two: "-" stands for unset, "+" comes before a
 * value that was set, even an empty one.
 */
#include "base/system/OrvMemoryPort.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{

// Sets or unsets a variable for one test and puts the old value back.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const char* value) : mName(name)
    {
        // Copied before Set, since setenv may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name))
            mOld = old;
        Set(value);
    }
    ~ScopedVariable() { Set(mOld ? mOld->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void Set(const char* value) const
    {
        if (value != nullptr)
            setenv(mName.c_str(), value, 1);
        else
            unsetenv(mName.c_str());
    }
    std::string mName;
    // Empty when the variable was unset, so the destructor unsets it again; an old value of "" is
    // put back as "".
    std::optional<std::string> mOld;
};

TEST(OrvMemoryPortTest, HugePageHeapIsAddedToTheCallersTunablesUnlessTheyChose)
{
    struct Case
    {
        const char* given; // null: unset
        bool restart;
        const char* tunables;
        const char* saved;
    };
    // A hugetlb setting of the caller's, 0 or 2 here, means no restart; arena_max=2 alone is kept,
    // with hugetlb=1 joined behind a colon.
    const Case cases[] = {
        {nullptr, true, "glibc.malloc.hugetlb=1", "-"},
        {"", true, "glibc.malloc.hugetlb=1", "+"},
        {"glibc.malloc.arena_max=2", true, "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1",
         "+glibc.malloc.arena_max=2"},
        {"glibc.malloc.hugetlb=0", false, "", ""},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", false, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.given != nullptr ? c.given : "(unset)");
        const OrvMemoryPort::HeapRestart plan = OrvMemoryPort::PlanHugePageHeap(c.given);
        EXPECT_EQ(plan.restart, c.restart);
        EXPECT_EQ(plan.tunables, c.tunables);
        EXPECT_EQ(plan.saved, c.saved);
    }
}

// The restarted process finds the saved text and puts the caller's value
// back, set, empty or unset, without starting again.
TEST(OrvMemoryPortTest, RestartedProcessGetsTheCallersEnvironmentBack)
{
    struct Case
    {
        const char* saved;
        const char* want; // null: unset
    };
    const Case cases[] = {{"-", nullptr}, {"+", ""}, {"+glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2"}};
    char program[] = "ORVNXMain";
    char* argv[] = {program, nullptr};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.saved);
        // Both variables are restored after each case, whatever the call did to them.
        ScopedVariable tunables("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1");
        ScopedVariable saved(OrvMemoryPort::kSavedTunablesName, c.saved);
        OrvMemoryPort::RestartWithHugePageHeap(argv);
        EXPECT_EQ(std::getenv(OrvMemoryPort::kSavedTunablesName), nullptr);
        const char* now = std::getenv("GLIBC_TUNABLES");
        // EXPECT_STREQ tells null from "", so the "+" case fails if the variable is merely unset.
        if (c.want == nullptr)
            EXPECT_EQ(now, nullptr);
        else
            EXPECT_STREQ(now, c.want);
    }
}

} // namespace

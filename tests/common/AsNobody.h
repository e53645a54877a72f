#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

// Root may write every file, so what a user meets with another account's file
// is tried in a child process that took the ids of the account nobody.
namespace asnobody
{

enum class Outcome
{
    Passed,
    Failed,
    NotHere // not root, no account nobody, or the folder out of its reach
};

// The ids of nobody; false when there is no such account.
inline bool Ids(uid_t& uid, gid_t& gid)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr)
        return false;
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    return true;
}

// Hands folder (itself, not what it holds) to nobody and runs check as nobody
// in a child process. Expectations inside check are lost with the child: it
// answers by its result.
inline Outcome Run(const std::string& folder, const std::function<bool()>& check)
{
    uid_t uid = 0;
    gid_t gid = 0;
    if (::geteuid() != 0 || !Ids(uid, gid) || ::chown(folder.c_str(), uid, gid) != 0)
        return Outcome::NotHere;
    const pid_t pid = ::fork();
    if (pid < 0)
        return Outcome::NotHere;
    if (pid == 0)
    {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 ||
            ::access(folder.c_str(), W_OK | X_OK) != 0)
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
        return Outcome::NotHere;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::Passed : Outcome::Failed;
}

} // namespace asnobody

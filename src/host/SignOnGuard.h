#pragma once

#include <QString>

namespace zelvaro {

// Sign-on discipline. A host counts every failed sign-on and disables the
// user profile after QMAXSIGN of them (often 3, and the profile is often
// shared with other jobs), so:
// - within the process, a refused sign-on of a user to a system with a
//   password is remembered: no later step, grid, timer or listing tries it
//   again until the system, user or password changes (File, Setup) or the
//   user asks for it (File, Refresh Tables: forgetAll);
// - across processes, a password the host called wrong (CWBSY1002) is
//   remembered in the home (signon-refused.txt: system, user, a salted hash
//   of the password, never the password): an unattended run does not try
//   it again until the password is changed or File, Refresh Tables is
//   chosen; a good sign-on forgets it.
// Both routes and both kinds of connection (SQL, listing job) go through it.
class SignOnGuard {
public:
    // HostError with the remembered message when this sign-on was refused
    // (in this process, or by the home's record in an unattended run).
    static void checkNotRefused(const QString& system, const QString& user,
                                const QString& password);
    // Whether this process saw this sign-on refused (and said so then).
    static bool refusedInProcess(const QString& system, const QString& user,
                                 const QString& password);
    // Remembers a refusal and returns the message to raise: the host's or
    // driver's text, then which system and user were refused and why the
    // program does not try again.
    static QString refused(const QString& system, const QString& user, const QString& password,
                           const QString& hostText);
    // A sign-on of the user to the system succeeded.
    static void signedOn(const QString& system, const QString& user);
    // File, Refresh Tables: every sign-on may be tried again, the home's
    // records included.
    static void forgetAll();
    // What this process remembers goes, the home's records stay (as for a
    // process started anew: the tests' nights).
    static void forgetProcessMemory();
    // The process is an unattended run (UPDATE): the home's records hold.
    static void setUnattended(bool on);

    // Sign-on attempts made by this process, and how many were refused.
    static int attempts();
    static int refusals();
    static void countAttempt();

    // Whether the host's text says the password was wrong.
    static bool isWrongPassword(const QString& hostText);
};

} // namespace zelvaro

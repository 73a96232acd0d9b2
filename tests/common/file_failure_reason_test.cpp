// The one table of the reasons of a failed file operation: each program's
// messages take their reason from it.
#include "file_failure_reason.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace talora;

TEST(FileFailureReason, EachCodeHasItsFrenchText) {
    struct Case {
        int error;
        FileAccess access;
        const char* text;
    };
    const Case cases[] = {
        {ENOSPC, FileAccess::Writing, "le disque est plein"},
        {EDQUOT, FileAccess::Writing, "le quota du disque est dépassé"},
        {EROFS, FileAccess::Writing, "le disque est en lecture seule"},
        {EACCES, FileAccess::Writing, "accès refusé (le dossier est peut-être en lecture seule)"},
        {EPERM, FileAccess::Reading, "accès refusé (le dossier est peut-être en lecture seule)"},
        // A missing path: the folder to write into, or what was to be read.
        {ENOENT, FileAccess::Writing, "le dossier n'existe pas"},
        {ENOENT, FileAccess::Reading, "fichier ou dossier introuvable"},
        {EINTR, FileAccess::Writing, "écriture interrompue"},
        {EINTR, FileAccess::Reading, "lecture interrompue"},
        {EMFILE, FileAccess::Reading, "trop de fichiers ouverts"},
        // No text of its own: the number, written without any locale's separator.
        {12345, FileAccess::Writing, "erreur système 12345"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileFailureReason(c.error, c.access), c.text) << c.error;
    }
    EXPECT_EQ(fileFailureReason(ENOENT), "le dossier n'existe pas"); // writing unless told
}

#pragma once
// TALOSET.SUM, the check list that the diskette-set builder writes on the
// first diskette: for every file to install, the SHA-256 and the size of its
// installed (expanded) content, its name on the diskette and its target.
// DOS text, one file a line, fields separated by one blank, the target last
// (it may hold blanks); empty lines and lines starting with ";" are notes:
//
//   ; TALOSET.SUM
//   9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08 4 GEO.QC_ \TALORA\GEO.QCM
//
// The installer's own files, which are not installed (TALOSET and its
// script TALOSET.INF), have the target "-": the starter and the installer
// check them where they lie. A file listed twice with two contents makes
// the list damaged.

#include "pending_file.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace talora {

inline constexpr std::string_view CheckListName = "TALOSET.SUM";
// The target of a file of the set that is checked but not installed.
inline constexpr std::string_view CheckListNotInstalled = "-";

class CheckList {
public:
    // The list of a file's bytes, or the number (from 1) of the first line
    // that is not one of the list.
    static std::variant<CheckList, int> parse(std::string_view bytes);

    // The check of the file named so on the diskette and installed at that
    // target (a path without drive letter, "\TALORA\GEO.QCM"); names and
    // targets are matched whatever the case of their ASCII letters.
    [[nodiscard]] std::optional<hostio::ContentCheck> find(std::string_view name,
                                                           std::string_view target) const;
    [[nodiscard]] std::size_t size() const { return checks_.size(); }

private:
    std::map<std::string, hostio::ContentCheck> checks_;
};

} // namespace talora

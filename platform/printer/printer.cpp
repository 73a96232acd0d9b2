#include "printer.h"

#include "default_printer.h"
#include "numbers.h"
#include "pdf_printer.h"
#include "trace_printer.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

namespace talora {
namespace {

constexpr int traceWidth = 2480;
constexpr int traceHeight = 3508;
constexpr int maxDots = 1000000;

std::optional<int> dots(std::string_view text) {
    const auto parsed = parseInteger<int>(text);
    if (!parsed || text.front() == '+' || parsed.value <= 0 || parsed.value > maxDots) {
        return std::nullopt;
    }
    return parsed.value;
}

// "WxH" with two positive numbers of dots.
std::optional<std::pair<int, int>> pageSize(std::string_view text) {
    const auto x = text.find('x');
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    const auto w = dots(text.substr(0, x));
    const auto h = dots(text.substr(x + 1));
    if (!w || !h) {
        return std::nullopt;
    }
    return std::pair(*w, *h);
}

// Digits, "x", digits: the form of a page size, whatever the values.
bool looksLikePageSize(std::string_view text) {
    const auto x = text.find('x');
    if (x == std::string_view::npos || x == 0 || x + 1 == text.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != x && (text[i] < '0' || text[i] > '9')) {
            return false;
        }
    }
    return true;
}

std::unique_ptr<Printer> refuse(std::string* error, std::string message) {
    if (error != nullptr) {
        *error = std::move(message);
    }
    return nullptr;
}

std::unique_ptr<Printer> tracePrinter(std::string_view rest, std::string* error) {
    std::string_view file = rest;
    int width = traceWidth;
    int height = traceHeight;
    // A last ":WxH" is the page size; any other colon belongs to the file
    // name. One that has the form of a size but not its values ("0x5") is
    // refused: taken for a file name, it would trace to "out.txt:0x5".
    if (const auto colon = rest.rfind(':'); colon != std::string_view::npos) {
        const std::string_view last = rest.substr(colon + 1);
        if (const auto size = pageSize(last)) {
            file = rest.substr(0, colon);
            std::tie(width, height) = *size;
        } else if (looksLikePageSize(last)) {
            return refuse(error, "Taille de page incorrecte : « " + std::string(last) +
                                     " » (largeur x hauteur en points, de 1 à " +
                                     integerText(maxDots) + ", par exemple 2480x3508).");
        }
    }
    if (file.empty()) {
        return refuse(error, "Fichier de trace manquant après « trace: ».");
    }
    return std::make_unique<TracePrinter>(std::string(file), width, height);
}

// "NAME" or "NAME:COPIES": a last ":N" with N from 1 to 999 is the number of
// copies; any other colon belongs to the printer's name.
std::unique_ptr<Printer> namedPrinter(std::string_view rest, std::string* error) {
    std::string_view name = rest;
    int copies = 1;
    if (const auto colon = rest.rfind(':'); colon != std::string_view::npos) {
        const auto n = parseInteger<int>(rest.substr(colon + 1));
        if (n && n.value >= 1 && n.value <= MaxCopies) {
            name = rest.substr(0, colon);
            copies = n.value;
        }
    }
    if (name.empty()) {
        return refuse(error, "Nom d'imprimante manquant après « printer: ».");
    }
    return std::make_unique<DefaultPrinter>(std::string(name), copies);
}

} // namespace

std::string namedPrinterSpec(std::string_view printerName, int copies) {
    std::string spec = "printer:" + std::string(printerName);
    // A name that ends as a count of copies would be read as one: the count
    // is then always written.
    const auto colon = printerName.rfind(':');
    const bool endsLikeCopies =
        colon != std::string_view::npos && parseInteger<int>(printerName.substr(colon + 1)).ok();
    if (copies > 1 || endsLikeCopies) {
        spec += ":" + integerText(std::clamp(copies, 1, MaxCopies));
    }
    return spec;
}

std::unique_ptr<Printer> makePrinter(std::string_view spec, std::string* error) {
    if (spec == "default") {
        return std::make_unique<DefaultPrinter>();
    }
    if (spec.starts_with("pdf:")) {
        const std::string_view folder = spec.substr(4);
        if (folder.empty()) {
            return refuse(error, "Dossier manquant après « pdf: ».");
        }
        return std::make_unique<PdfPrinter>(std::filesystem::path(std::string(folder)));
    }
    if (spec.starts_with("pdffile:")) {
        const std::string_view file = spec.substr(8);
        if (file.empty()) {
            return refuse(error, "Fichier manquant après « pdffile: ».");
        }
        return std::make_unique<PdfFilePrinter>(std::filesystem::path(std::string(file)));
    }
    if (spec.starts_with("trace:")) {
        return tracePrinter(spec.substr(6), error);
    }
    if (spec.starts_with("printer:")) {
        return namedPrinter(spec.substr(8), error);
    }
    return refuse(error, "Imprimante inconnue : « " + std::string(spec) +
                             " » (default, printer:NOM[:COPIES], pdf:DOSSIER, pdffile:FICHIER ou "
                             "trace:FICHIER[:LxH] attendu).");
}

} // namespace talora

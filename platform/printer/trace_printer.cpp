#include "trace_printer.h"

#include "trace_lines.h"

#include "ansi.h"
#include "host_io.h"
#include "numbers.h"

#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace talora {

TracePrinter::TracePrinter(std::string file, int width, int height)
    : file_(std::move(file)), width_(width), height_(height) {}

TracePrinter::~TracePrinter() {
    hostio::closeOnce(fd_);
}

// The file stays open from a job's title to its end; every line is written
// through at once, so the trace holds what was drawn even when the program
// stops in the middle of a job.
bool TracePrinter::append(const std::string& line) {
    if (fd_ < 0) {
        fd_ = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY,
                     hostio::creationMode());
        if (fd_ < 0) {
            error_ = "Impossible d'ouvrir le fichier de trace « " + file_ + " ».";
            return false;
        }
    }
    const std::string bytes = line + '\n';
    if (!hostio::writeAll(fd_, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {
        error_ = "Impossible d'écrire dans le fichier de trace « " + file_ + " ».";
        return false;
    }
    error_.clear();
    return true;
}

bool TracePrinter::drawing(const std::string& line) {
    if (!printing_) {
        error_ = "Aucune impression en cours.";
        return false;
    }
    return append(line);
}

void TracePrinter::setTitle(std::string_view ansiTitle) {
    // A title that cannot be written makes the job that follows fail to begin.
    titleLost_ = !append(trace::title(ansiTitle));
}

bool TracePrinter::beginDoc() {
    if (printing_) {
        error_ = "Une impression est déjà en cours.";
        return false;
    }
    if (titleLost_) {
        // The trace would show the job under the previous job's title.
        error_ = "Impossible d'écrire dans le fichier de trace « " + file_ + " ».";
        return false;
    }
    if (!append(std::string(trace::Begin))) {
        return false;
    }
    printing_ = true;
    return true;
}

bool TracePrinter::setFontName(std::string_view name) {
    return append(trace::fontName(name));
}

bool TracePrinter::setFontSize(int points) {
    // Refused as a real printer refuses it.
    if (points <= 0) {
        error_ = "Taille de police incorrecte : " + integerText(points) + ".";
        return false;
    }
    return append(trace::fontSize(points));
}

bool TracePrinter::rectangle(int left, int top, int right, int bottom) {
    return drawing(trace::rectangle(left, top, right, bottom));
}

bool TracePrinter::textOut(int x, int y, std::string_view ansiText) {
    return drawing(trace::textOut(x, y, ansiText));
}

bool TracePrinter::newPage() {
    return drawing(std::string(trace::NewPage));
}

bool TracePrinter::moveTo(int x, int y) {
    return drawing(trace::moveTo(x, y));
}

bool TracePrinter::lineTo(int x, int y) {
    return drawing(trace::lineTo(x, y));
}

bool TracePrinter::endDoc() {
    if (!printing_) {
        error_ = "Aucune impression en cours.";
        return false;
    }
    // The job is over whatever becomes of its last line.
    printing_ = false;
    const bool written = append(std::string(trace::End));
    if (!hostio::closeOnce(fd_) && written) {
        error_ = "Impossible d'écrire dans le fichier de trace « " + file_ + " ».";
        return false;
    }
    return written;
}

} // namespace talora

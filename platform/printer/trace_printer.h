#pragma once
// A printer that writes each drawing call as one UTF-8 line appended to a text
// file, for tests and for checking a report without paper.

#include "printer.h"

#include <string>

namespace talora {

class TracePrinter : public Printer {
public:
    TracePrinter(std::string file, int width, int height);
    ~TracePrinter() override;
    TracePrinter(const TracePrinter&) = delete;
    TracePrinter& operator=(const TracePrinter&) = delete;

    void setTitle(std::string_view ansiTitle) override;
    bool beginDoc() override;
    bool setFontName(std::string_view name) override;
    bool setFontSize(int points) override;
    bool rectangle(int left, int top, int right, int bottom) override;
    bool textOut(int x, int y, std::string_view ansiText) override;
    int pageHeight() override { return height_; }
    int pageWidth() override { return width_; }
    bool newPage() override;
    bool moveTo(int x, int y) override;
    bool lineTo(int x, int y) override;
    bool endDoc() override;
    [[nodiscard]] bool printing() const override { return printing_; }
    [[nodiscard]] std::string lastError() const override { return error_; }

private:
    bool append(const std::string& line);
    bool drawing(const std::string& line);

    std::string file_;
    int width_;
    int height_;
    bool printing_ = false;
    bool titleLost_ = false;
    int fd_ = -1; // open from a job's first line to its end
    std::string error_;
};

} // namespace talora

/*
 * Moves one position through the text, a row per call, and lets readQuoted take over between
 * quotes. The text is only viewed, so its bytes must outlive the object. Both functions advance
 * line_, while rowLine_ keeps the line where the row began.
 */
#include "imports/csv_rows.h"

#include "imports/import_record.h"

namespace lumiquill::server {

CsvRows::CsvRows(std::string_view text)
    : text_(text) {
    if (text_.starts_with("\xEF\xBB\xBF")) {
        at_ = 3;
    }
}

bool CsvRows::next(std::vector<std::string>& fields) {
    fields.clear();
    if (at_ >= text_.size()) {
        return false;
    }
    rowLine_ = line_;
    std::string field;
    bool atFieldStart = true;
    while (at_ < text_.size()) {
        const char c = text_[at_];
        // A quote opens a quoted field only as its first character; in a"b it is ordinary text.
        if (atFieldStart && c == '"') {
            ++at_;
            readQuoted(field);
            atFieldStart = false;
        } else if (c == ',') {
            fields.push_back(std::move(field));
            field.clear();
            atFieldStart = true;
            ++at_;
        } else if (c == '\r' || c == '\n') {
            at_ += c == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n' ? 2 : 1;
            ++line_;
            break;
        } else {
            field.push_back(c);
            atFieldStart = false;
            ++at_;
        }
    }
    // The last field has no comma after it, so it is added here: "a," gives two fields, and an
    // empty line gives one empty field.
    fields.push_back(std::move(field));
    return true;
}

void CsvRows::readQuoted(std::string& field) {
    const std::size_t opened = line_;
    while (at_ < text_.size()) {
        const char c = text_[at_++];
        if (c == '"') {
            // A doubled quote stands for one and keeps the field open: "a""b" reads as a"b.
            if (at_ < text_.size() && text_[at_] == '"') {
                field.push_back('"');
                ++at_;
                continue;
            }
            return;
        }
        if (c == '\n') {
            ++line_;
        }
        if (c == '\r' && at_ < text_.size() && text_[at_] == '\n') {
            continue; // CRLF inside a field reads as LF
        }
        field.push_back(c);
    }
    throw UnreadableFile("a quoted field opened on line " + std::to_string(opened) + " is never closed");
}

} // namespace lumiquill::server

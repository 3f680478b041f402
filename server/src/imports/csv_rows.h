#pragma once
// The rows of a CSV text as RFC 4180 writes them: fields separated by commas, quoted with '"' when
// they hold commas, quotes ("" inside) or line breaks, rows ended by CRLF or LF. Read one row at a time.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumiquill::server {

class CsvRows {
public:
    explicit CsvRows(std::string_view text);

    // The next row's fields, false after the last row. Line breaks inside fields come as LF. Throws
    // UnreadableFile when a quoted field is never closed.
    bool next(std::vector<std::string>& fields);
    // The line the row last returned starts on, from 1.
    std::size_t line() const { return rowLine_; }

private:
    void readQuoted(std::string& field);

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
    std::size_t rowLine_ = 0;
};

} // namespace lumiquill::server

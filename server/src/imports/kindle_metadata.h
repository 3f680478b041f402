#pragma once
// The metadata line of a record in an e-reader's clippings file ("- Your Highlight on page 3 |
// Location 145-145 | Added on Monday, July 31, 2017 11:11:20 PM"), in the forms readers have written
// over the years and in the languages they write it in: English, German, French, Spanish, Brazilian
// Portuguese, Italian and Chinese.

#include "imports/import_record.h"
#include "util/date_time.h"

#include <optional>
#include <string_view>

namespace lumiquill::server {

struct KindleMetadata {
    std::optional<RecordKind> kind; // nullopt: no kind this reader knows
    std::optional<TextSpan> span;   // the location, else the page
    std::optional<LocalDateTime> added;
};

KindleMetadata readKindleMetadata(std::string_view line);

// The date after "Added on" and its translations: "Monday, July 31, 2017 11:11:20 PM", "Tuesday, 13 May
// 2020 03:05:21", "Monday, 3 December 12 19:00:12 Greenwich Mean Time", "Montag, 20. Mai 2019 17:14:46",
// "2022年6月5日星期日 下午3:36:03". Seconds may be missing.
std::optional<LocalDateTime> readKindleDate(std::string_view text);

} // namespace lumiquill::server

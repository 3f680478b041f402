/*
 * Builds whole import files in memory from the row or record number alone, so equal arguments give
 * equal bytes. Both generators take their text from passage() and their titles from book(), and
 * add the separators and quoting of their own format.
 */
#include "generated_files.h"

#include <array>
#include <cstdio>

namespace lumiquill::bench {
namespace {

const std::array<const char*, 12> kWords = {"attention", "memory", "practice", "garden", "river",   "lantern",
                                            "harbour",   "method", "patience", "signal", "village", "winter"};

// A sentence of about `bytes` bytes that no other number gives.
std::string passage(std::size_t number, std::size_t bytes) {
    std::string text = "Passage " + std::to_string(number) + ":";
    // The number in the prefix keeps passages apart, not the words: number 0 gives indexes 0, 3,
    // 0, 3, so "attention garden" repeats. The size is checked before a word is added, so a
    // passage can run up to 10 bytes over.
    for (std::size_t word = number; text.size() < bytes; word = word * 7 + 3) {
        text += ' ';
        text += kWords[word % kWords.size()];
    }
    return text + '.';
}

std::string book(std::size_t number) {
    return "Collected Essays, Volume " + std::to_string(number % 50 + 1);
}

} // namespace

std::string generatedCsv(std::size_t rows, std::size_t passageBytes) {
    std::string csv =
        "Highlight,Book Title,Book Author,Amazon Book ID,Note,Color,Tags,Location Type,Location,"
        "Highlighted at\r\n";
    for (std::size_t row = 0; row < rows; ++row) {
        // One minute per row, repeating after 40,320 rows. Row 5000 gives month 5000 / 3360 + 1 =
        // 2, day 5000 / 1440 + 1 = 4 and 11:20. Days stop at 28, so each date exists in every
        // month.
        const std::size_t minute = row % (60 * 24 * 28);
        char date[32];
        std::snprintf(date, sizeof date, "2021-%02zu-%02zu %02zu:%02zu:00+00:00",
                      minute / (60 * 24 * 28 / 12) % 12 + 1, minute / (60 * 24) % 28 + 1, minute / 60 % 24,
                      minute % 60);
        csv += "\"" + passage(row, passageBytes) + "\"," + book(row) + ",A. Writer,B00" +
               std::to_string(row % 50) + "," + (row % 10 == 0 ? "\"A note, with a comma\"" : "") +
               ",yellow," + (row % 5 == 0 ? "\"reading,essays\"" : "") + ",location," +
               std::to_string(row * 3 + 1) + "," + date + "\r\n";
    }
    return csv;
}

std::string generatedClippings(std::size_t records) {
    std::string file;
    for (std::size_t record = 0; record < records; ++record) {
        const std::size_t location = record * 10 + 1;
        // A note follows its highlight, in the same book.
        const std::size_t bookOf = record % 10 == 9 ? record - 1 : record;
        const std::string title = "\xEF\xBB\xBF" + book(bookOf) + " (A. Writer)\r\n";
        const std::string added = " | Added on Tuesday, 13 May 2020 03:05:21\r\n\r\n";
        // Tested before the note case because record 49 meets both conditions and becomes a
        // bookmark.
        if (record % 25 == 24) {
            file += title + "- Your Bookmark on Location " + std::to_string(location) + added + "\r\n";
        } else if (record % 10 == 9) {
            // Points at the end of the highlight before it: record 9 has location 91 and gives 83,
            // while record 8 spans 81-83.
            file += title + "- Your Note on Location " + std::to_string(location - 8) + added +
                    "A note on it.\r\n";
        } else {
            file += title + "- Your Highlight on Location " + std::to_string(location) + "-" +
                    std::to_string(location + 2) + added + passage(record, 200) + "\r\n";
        }
        file += "==========\r\n";
    }
    return file;
}

} // namespace lumiquill::bench

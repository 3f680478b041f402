/*
 * Parses the same bytes twice with a SAX handler that keeps a stack of frames, one for each open
 * object or array. The first pass fills a list with one book for each document and, by reaching
 * the end, shows that the text is valid JSON before any record goes out. The second numbers the
 * documents in the same order, so a document's number picks its book from that list, and passes on
 * each entry as it closes.
 */
#include "imports/koreader_json.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace lumiquill::server {
namespace {

using json = nlohmann::json;

// Where the text stops being JSON, found in the first pass (the second reads the same bytes).
struct BrokenJson {
    std::size_t position;
};

// Its index in the list is the document's number. A document without a title keeps an empty one.
struct Book {
    std::string title;
    std::optional<std::string> author;
};

// Walks the document and keeps what the frame it is in says: a document's title and author, an
// entry's fields. The first walk collects the books (a document's title may come after its entries);
// the second hands over the entries with their book.
class ExportWalker final : public json::json_sax_t {
public:
    enum class Pass { Books, Entries };

    // `each` may be null in the Books pass, which never calls it. `books` is held by reference and
    // must outlive the walker.
    ExportWalker(Pass pass, std::vector<Book>& books, const RecordSink* each)
        : pass_(pass)
        , books_(books)
        , each_(each) {}

    bool start_object(std::size_t) override {
        // An empty stack acts as a list of documents, so a single object at the top level is a
        // document too.
        const Frame parent = frames_.empty() ? Frame{Kind::Documents, {}, 0} : frames_.back();
        if (parent.kind == Kind::Documents) {
            // Counted in both passes, or the numbers would not match the books. In {"documents":
            // [...]} the outer object takes number 0 and an empty book, and the first document
            // inside takes 1.
            frames_.push_back({Kind::Document, {}, documents_++});
            if (pass_ == Pass::Books) {
                books_.emplace_back();
            }
        } else if (parent.kind == Kind::Entries) {
            frames_.push_back({Kind::Entry, {}, parent.document});
            // A fresh record, so nothing of the previous entry carries over.
            entry_ = ImportRecord{};
        } else {
            // Nested objects of no interest still get a frame: end_object pops one for each
            // object, and their keys must not overwrite those of the entry around them.
            frames_.push_back({Kind::Other, {}, 0});
        }
        return true;
    }
    bool end_object() override {
        // Fields come in any order, so an entry is complete only when it closes.
        if (frames_.back().kind == Kind::Entry && pass_ == Pass::Entries) {
            handOver(frames_.back().document);
        }
        frames_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        // The pointer is good only until the next push_back, which may move the frames.
        const Frame* parent = frames_.empty() ? nullptr : &frames_.back();
        if (!parent) {
            frames_.push_back({Kind::Documents, {}, 0});
        } else if (parent->kind == Kind::Document && parent->key == "documents") {
            frames_.push_back({Kind::Documents, {}, 0});
        } else if (parent->kind == Kind::Document && parent->key == "entries") {
            frames_.push_back({Kind::Entries, {}, parent->document});
        } else {
            frames_.push_back({Kind::Other, {}, 0});
        }
        return true;
    }
    bool end_array() override {
        frames_.pop_back();
        return true;
    }
    bool key(string_t& name) override {
        frames_.back().key = name;
        return true;
    }
    bool string(string_t& value) override {
        text(value);
        return true;
    }
    bool number_integer(number_integer_t value) override {
        number(static_cast<double>(value));
        return true;
    }
    bool number_unsigned(number_unsigned_t value) override {
        number(static_cast<double>(value));
        return true;
    }
    bool number_float(number_float_t value, const string_t&) override {
        number(value);
        return true;
    }
    // Nulls and booleans leave a field as if it were absent; returning true lets the parser go on.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool binary(binary_t&) override { return true; }
    // Throwing carries the position out through sax_parse to readKoreaderJson.
    bool parse_error(std::size_t position, const std::string&, const json::exception&) override {
        throw BrokenJson{position};
    }

private:
    enum class Kind { Documents, Document, Entries, Entry, Other };
    struct Frame {
        Kind kind = Kind::Other;
        std::string key;          // of the value being read
        std::size_t document = 0; // the document a Document, Entries or Entry frame belongs to
    };

    void text(std::string& value) {
        // A bare string is valid JSON too and arrives with no frame open.
        if (frames_.empty()) {
            return;
        }
        const Frame& frame = frames_.back();
        if (frame.kind == Kind::Document && pass_ == Pass::Books) {
            if (frame.key == "title") {
                books_[frame.document].title = std::move(value);
            } else if (frame.key == "author" && !value.empty()) {
                books_[frame.document].author = std::move(value);
            }
        } else if (frame.kind == Kind::Entry) {
            if (frame.key == "text") {
                entry_.text = std::move(value);
            } else if (frame.key == "note" && !value.empty()) {
                entry_.note = std::move(value);
            } else if (frame.key == "page") {
                // A page may be written as a string: "12" gives 12, while "xii" gives 0, which
                // number() refuses. The key is still "page" there.
                number(std::strtod(value.c_str(), nullptr));
            }
        }
    }

    void number(double value) {
        if (frames_.empty() || frames_.back().kind != Kind::Entry) {
            return;
        }
        const std::string& key = frames_.back().key;
        // Seconds become milliseconds: 1500000000 is stored as 1500000000000. Values outside the
        // range leave the time unset.
        if (key == "time" && value > 0 && value < 1e11) {
            entry_.createdAt = static_cast<UtcMillis>(value * 1000);
        } else if (key == "page" && value >= 1 && value < 1e9) {
            // The limits keep the cast in range; a page of 12.7 becomes 12.
            const auto page = static_cast<std::int64_t>(value);
            entry_.span = TextSpan{page, page};
        }
    }

    void handOver(std::size_t document) {
        if (document < books_.size()) {
            // Copied rather than moved, since the document's other entries need the book as well.
            entry_.title = books_[document].title;
            entry_.author = books_[document].author;
        }
        // An entry with only a note gets the note as its text, and the note is cleared so that it
        // does not appear twice. An entry with neither is still handed over.
        if (entry_.text.empty() && entry_.note) {
            entry_.text = *std::exchange(entry_.note, std::nullopt);
        }
        (*each_)(std::move(entry_));
    }

    Pass pass_;
    std::vector<Book>& books_;
    const RecordSink* each_;
    std::vector<Frame> frames_;
    std::size_t documents_ = 0;
    // One record is enough, because whatever nests inside an entry gets an Other frame.
    ImportRecord entry_;
};

// A reader is told the line, which an editor shows, rather than the byte the parser stopped at.
std::size_t lineAt(std::string_view bytes, std::size_t position) {
    // The position is held to the length of the text, as substr throws beyond it.
    const std::string_view before = bytes.substr(0, std::min(position, bytes.size()));
    return 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
}

} // namespace

void readKoreaderJson(std::string_view bytes, const RecordSink& each) {
    std::vector<Book> books;
    ExportWalker collect(ExportWalker::Pass::Books, books, nullptr);
    try {
        json::sax_parse(bytes.data(), bytes.data() + bytes.size(), &collect);
    } catch (const BrokenJson& broken) {
        // nlohmann counts from 1, the character it could not take included.
        throw UnreadableFile("the JSON text is broken on line " +
                             std::to_string(lineAt(bytes, broken.position > 0 ? broken.position - 1 : 0)));
    }
    ExportWalker handOver(ExportWalker::Pass::Entries, books, &each);
    // Needs no handler for BrokenJson: the same bytes have just parsed to the end.
    json::sax_parse(bytes.data(), bytes.data() + bytes.size(), &handOver);
}

} // namespace lumiquill::server

/*
 * Parses Markdown into a cmark tree, edits the tree and renders it, so links, images and check
 * boxes are handled as nodes and not by patching text. The edit takes two passes: nodesToAdjust
 * collects the nodes, then markdownToSafeHtml rewrites or unwraps them.
 */
#include "mail/markdown_html.h"

#include <cctype>
#include <cmark.h>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace lumiquill::server::mail {
namespace {

struct NodeFree {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};

struct IterFree {
    void operator()(cmark_iter* iter) const { cmark_iter_free(iter); }
};

// The prefix must be lower case, since only the text is lowered.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

bool isWebLink(cmark_node* node) {
    const char* url = cmark_node_get_url(node);
    // A missing URL counts as empty, so it fails the test, as relative and mailto targets do.
    const std::string_view target = url ? url : "";
    return startsWithNoCase(target, "http://") || startsWithNoCase(target, "https://");
}

// Keeps the node's children in its place and drops the node itself.
void unwrap(cmark_node* node) {
    // Inserting a child elsewhere unlinks it from this node, so each turn finds the next child and
    // their order is kept.
    while (cmark_node* child = cmark_node_first_child(node)) {
        cmark_node_insert_before(node, child);
    }
    cmark_node_free(node);
}

// "[ ] " or "[x] " at the start of a list item's first text becomes a check box.
void markCheckBox(cmark_node* item) {
    cmark_node* paragraph = cmark_node_first_child(item);
    cmark_node* text = paragraph ? cmark_node_first_child(paragraph) : nullptr;
    if (!text || cmark_node_get_type(text) != CMARK_NODE_TEXT) {
        return;
    }
    const std::string_view literal = cmark_node_get_literal(text);
    const std::string_view box = literal.substr(0, 4);
    // The space after the bracket is part of the match, so "[x]milk" stays as it is.
    const char* mark = box == "[ ] " ? "\u2610 " : (box == "[x] " || box == "[X] ") ? "\u2611 " : nullptr;
    if (mark) {
        // The new text is built as its own string first, because literal points into the buffer
        // that this call replaces.
        cmark_node_set_literal(text, (mark + std::string(literal.substr(4))).c_str());
    }
}

std::vector<cmark_node*> nodesToAdjust(cmark_node* document) {
    std::vector<cmark_node*> nodes;
    std::unique_ptr<cmark_iter, IterFree> iter(cmark_iter_new(document));
    for (auto event = cmark_iter_next(iter.get()); event != CMARK_EVENT_DONE;
         event = cmark_iter_next(iter.get())) {
        cmark_node* node = cmark_iter_get_node(iter.get());
        const auto type = cmark_node_get_type(node);
        // These nodes report an exit as well; taking the entry alone lists each once, so none is
        // handled again after it was freed.
        if (event == CMARK_EVENT_ENTER &&
            (type == CMARK_NODE_IMAGE || type == CMARK_NODE_LINK || type == CMARK_NODE_ITEM)) {
            nodes.push_back(node);
        }
    }
    return nodes;
}

} // namespace

std::string markdownToSafeHtml(const std::string& markdown) {
    std::unique_ptr<cmark_node, NodeFree> document(
        cmark_parse_document(markdown.data(), markdown.size(), CMARK_OPT_DEFAULT));
    // The parser splits text at brackets; joining the pieces lets markCheckBox find the whole mark
    // in one literal.
    cmark_consolidate_text_nodes(document.get());
    // The list is complete before the first change, as freeing nodes would upset a running
    // iterator. unwrap frees just the node itself, so an image inside a dropped link can still be
    // visited.
    for (cmark_node* node : nodesToAdjust(document.get())) {
        const auto type = cmark_node_get_type(node);
        if (type == CMARK_NODE_ITEM) {
            markCheckBox(node);
        } else if (type == CMARK_NODE_IMAGE || !isWebLink(node)) {
            unwrap(node);
        }
    }
    // Safe mode (the default) drops raw HTML and dangerous URLs; the pass above narrows links further.
    char* html = cmark_render_html(document.get(), CMARK_OPT_SAFE);
    std::string result = html ? html : "";
    // cmark's default allocator uses malloc, so the buffer needs free, not delete.
    std::free(html);
    return result;
}

} // namespace lumiquill::server::mail

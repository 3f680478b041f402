#include "store/record_encoding.h"

#include "store/store.h"

#include <array>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

namespace lumiquill::server {

std::string toJsonArray(const std::vector<std::string>& items) {
    return nlohmann::json(items).dump();
}

std::vector<std::string> fromJsonArray(const std::string& text) {
    return nlohmann::json::parse(text).get<std::vector<std::string>>();
}

std::string dedupeKey(const NewHighlight& h) {
    const nlohmann::json source = h.source ? nlohmann::json(*h.source) : nlohmann::json(nullptr);
    const std::string material = nlohmann::json::array({h.content, h.createdAt, source})
                                     .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(material.data(), material.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw StoreError("digest failed");
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string key;
    for (unsigned int i = 0; i < length; ++i) {
        key.push_back(hex[digest[i] >> 4]);
        key.push_back(hex[digest[i] & 0x0F]);
    }
    return key;
}

const char* supportKindName(SupportKind kind) {
    switch (kind) {
    case SupportKind::Feedback:
        return "feedback";
    case SupportKind::FeatureRequest:
        return "feature_request";
    case SupportKind::BugReport:
        return "bug_report";
    }
    return "unknown";
}

} // namespace lumiquill::server

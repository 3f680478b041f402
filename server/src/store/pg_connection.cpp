#include "store/pg_connection.h"

#include "store/store.h"

#include <libpq-fe.h>

namespace lumiquill::server::pg {
namespace {

// libpq messages end with a newline; the caller's log line adds its own.
std::string trimmed(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

Result checked(PGresult* result, PGconn* conn) {
    Result owned(result);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throw StoreError("postgres: " +
                         trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(conn)));
    }
    return owned;
}

// The password the connection string carries, if any; nullopt when libpq cannot parse it.
std::optional<std::string> passwordIn(const std::string& url) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
    PQfreemem(error); // may quote the whole string, password included
    if (!options) {
        return std::nullopt;
    }
    std::string password;
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        if (std::string_view(option->keyword) == "password" && option->val) {
            password = option->val;
        }
    }
    PQconninfoFree(options);
    return password;
}

std::string withoutPassword(std::string message, const std::string& password) {
    if (password.empty()) {
        return message;
    }
    for (auto at = message.find(password); at != std::string::npos; at = message.find(password, at + 3)) {
        message.replace(at, password.size(), "***");
    }
    return message;
}

} // namespace

Result::~Result() {
    PQclear(result_);
}

Result::Result(Result&& other) noexcept
    : result_(other.result_) {
    other.result_ = nullptr;
}

int Result::rows() const {
    return PQntuples(result_);
}

int Result::affected() const {
    const char* count = PQcmdTuples(result_);
    return count && *count ? std::stoi(count) : 0;
}

bool Result::isNull(int row, int column) const {
    return PQgetisnull(result_, row, column) != 0;
}

std::string Result::text(int row, int column) const {
    return std::string(PQgetvalue(result_, row, column),
                       static_cast<std::size_t>(PQgetlength(result_, row, column)));
}

std::optional<std::string> Result::optionalText(int row, int column) const {
    if (isNull(row, column)) {
        return std::nullopt;
    }
    return text(row, column);
}

long long Result::integer(int row, int column) const {
    return std::stoll(text(row, column));
}

bool Result::boolean(int row, int column) const {
    return text(row, column) == "t";
}

Connection::Connection(const std::string& url) {
    // libpq's messages about a malformed string quote it whole, so those are not passed on.
    const std::optional<std::string> password = passwordIn(url);
    if (!password) {
        throw StoreError("postgres: the database URL is not valid");
    }
    conn_ = PQconnectdb(url.c_str());
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        const std::string message = trimmed(conn_ ? PQerrorMessage(conn_) : "out of memory");
        PQfinish(conn_);
        conn_ = nullptr;
        throw StoreError("postgres: cannot connect: " + withoutPassword(message, *password));
    }
    // Text is exchanged as UTF-8 whatever the server's default is.
    exec("SET client_encoding = 'UTF8'");
}

Connection::~Connection() {
    PQfinish(conn_);
}

void Connection::exec(std::string_view sql) {
    checked(PQexec(conn_, std::string(sql).c_str()), conn_);
}

Result Connection::run(const std::string& sql, const Params& params) {
    auto found = prepared_.find(sql);
    if (found == prepared_.end()) {
        const std::string name = "s" + std::to_string(prepared_.size() + 1);
        checked(PQprepare(conn_, name.c_str(), sql.c_str(), static_cast<int>(params.size()), nullptr), conn_);
        found = prepared_.emplace(sql, name).first;
    }
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const Param& p : params) {
        // libpq reads a parameter up to its first NUL: refuse rather than store a cut-off text.
        if (p && p->find('\0') != std::string::npos) {
            throw StoreError("postgres: text with a NUL character cannot be stored");
        }
        values.push_back(p ? p->c_str() : nullptr);
    }
    return checked(PQexecPrepared(conn_, found->second.c_str(), static_cast<int>(values.size()),
                                  values.data(), nullptr, nullptr, 0),
                   conn_);
}

void Connection::resetIfBroken() {
    if (PQstatus(conn_) == CONNECTION_OK) {
        return;
    }
    prepared_.clear();
    PQreset(conn_);
    if (PQstatus(conn_) == CONNECTION_OK) {
        exec("SET client_encoding = 'UTF8'");
    }
}

} // namespace lumiquill::server::pg

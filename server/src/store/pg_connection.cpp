#include "store/pg_connection.h"

#include "store/store.h"

#include <libpq-fe.h>
#include <optional>
#include <utility>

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

// libpq's view of the parameters, which must outlive the call.
std::vector<const char*> parameterValues(const Params& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const Param& p : params) {
        // libpq reads a parameter up to its first NUL: refuse rather than store a cut-off text.
        if (p && p->find('\0') != std::string::npos) {
            throw StoreError("postgres: text with a NUL character cannot be stored");
        }
        values.push_back(p ? p->c_str() : nullptr);
    }
    return values;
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

void Connection::begin(std::string_view begin) {
    pendingBegin_ = begin;
}

void Connection::commit() {
    endTransaction("COMMIT");
}

void Connection::rollback() {
    endTransaction("ROLLBACK");
}

void Connection::endTransaction(std::string_view end) {
    if (end == "COMMIT" && !deferred_.empty()) {
        pipelined(nullptr, nullptr, true);
        return;
    }
    deferred_.clear(); // a rollback: never sent, so nothing to undo
    if (!pendingBegin_.empty()) {
        pendingBegin_.clear(); // nothing ran in the transaction, so there is nothing to end
        return;
    }
    exec(end);
}

void Connection::exec(std::string_view sql) {
    flushDeferred();
    if (!pendingBegin_.empty()) {
        // One simple-protocol message may hold several statements; the BEGIN opens a block that
        // outlives the message.
        std::string both = std::exchange(pendingBegin_, {});
        both.append(";\n").append(sql);
        checked(PQexec(conn_, both.c_str()), conn_);
        return;
    }
    checked(PQexec(conn_, std::string(sql).c_str()), conn_);
}

const std::string& Connection::prepared(const std::string& sql, std::size_t paramCount) {
    auto found = prepared_.find(sql);
    if (found == prepared_.end()) {
        std::string name = std::to_string(prepared_.size() + 1);
        name.insert(0, 1, 's');
        checked(PQprepare(conn_, name.c_str(), sql.c_str(), static_cast<int>(paramCount), nullptr), conn_);
        found = prepared_.emplace(sql, name).first;
    }
    return found->second;
}

Result Connection::run(const std::string& sql, const Params& params) {
    if (!pendingBegin_.empty() || !deferred_.empty()) {
        return std::move(*pipelined(&sql, &params, false));
    }
    const std::vector<const char*> values = parameterValues(params);
    return checked(PQexecPrepared(conn_, prepared(sql, params.size()).c_str(),
                                  static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0),
                   conn_);
}

Result Connection::runOnce(const std::string& sql, const Params& params) {
    const std::vector<const char*> values = parameterValues(params);
    return checked(PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                nullptr, nullptr, 0),
                   conn_);
}

Result Connection::runAndCommit(const std::string& sql, const Params& params) {
    return std::move(*pipelined(&sql, &params, true));
}

void Connection::defer(const std::string& sql, Params params) {
    // Bounds what waits: an import writes a few hundred records between two of its lookups.
    constexpr std::size_t kMaxDeferred = 64;
    if (deferred_.size() >= kMaxDeferred) {
        flushDeferred();
    }
    deferred_.emplace_back(sql, std::move(params));
}

void Connection::flushDeferred() {
    if (!deferred_.empty()) {
        pipelined(nullptr, nullptr, false);
    }
}

// Sends the pending BEGIN (if any), the deferred statements, the statement (if any) and the COMMIT
// (if asked) in one pipeline and reads every answer before returning, so the connection is idle
// again whatever happened. Returns the statement's answer.
std::optional<Result> Connection::pipelined(const std::string* sql, const Params* params, bool commit) {
    const std::vector<std::pair<std::string, Params>> deferred = std::exchange(deferred_, {});
    std::vector<std::pair<const std::string*, std::vector<const char*>>> statements;
    for (const auto& [text, values] : deferred) {
        statements.emplace_back(&prepared(text, values.size()), parameterValues(values));
    }
    if (sql) {
        // Preparing is its own round trip, once per statement and connection.
        statements.emplace_back(&prepared(*sql, params->size()), parameterValues(*params));
    }
    const std::string begin = std::exchange(pendingBegin_, {});
    if (PQenterPipelineMode(conn_) != 1) {
        throw StoreError("postgres: " + trimmed(PQerrorMessage(conn_)));
    }
    const auto sendFixed = [this](const std::string& text) {
        return PQsendQueryParams(conn_, text.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    };
    bool sent = begin.empty() || sendFixed(begin);
    for (const auto& [name, values] : statements) {
        sent = sent && PQsendQueryPrepared(conn_, name->c_str(), static_cast<int>(values.size()),
                                           values.data(), nullptr, nullptr, 0) == 1;
    }
    sent = sent && (!commit || sendFixed("COMMIT")) && PQpipelineSync(conn_) == 1;
    if (!sent) {
        // Only a broken connection refuses to queue; whatever was queued goes with it.
        const std::string message = "postgres: " + trimmed(PQerrorMessage(conn_));
        reconnect();
        throw StoreError(message);
    }
    const int statementAt = (begin.empty() ? 0 : 1) + static_cast<int>(deferred.size());
    const int sentCount = statementAt + (sql ? 1 : 0) + (commit ? 1 : 0);
    std::optional<Result> statement;
    std::optional<std::string> failure;
    for (int i = 0; i < sentCount; ++i) {
        PGresult* answer = PQgetResult(conn_);
        while (PGresult* rest = answer ? PQgetResult(conn_) : nullptr) {
            PQclear(rest);
        }
        try {
            Result ok = checked(answer, conn_);
            if (sql && i == statementAt) {
                statement.emplace(std::move(ok));
            }
        } catch (const StoreError& error) {
            failure = failure.value_or(error.what()); // the first failure; later ones only say "aborted"
        }
    }
    PQclear(PQgetResult(conn_)); // the sync point
    if (PQexitPipelineMode(conn_) != 1) {
        // Answers left unread would be taken for the next statement's: start afresh instead.
        failure = failure.value_or("postgres: " + trimmed(PQerrorMessage(conn_)));
        reconnect();
    }
    if (failure) {
        throw StoreError(*failure);
    }
    return statement;
}

void Connection::resetIfBroken() {
    pendingBegin_.clear();
    deferred_.clear();
    if (PQstatus(conn_) != CONNECTION_OK) {
        reconnect();
    }
}

void Connection::reconnect() {
    prepared_.clear();
    PQreset(conn_);
    if (PQstatus(conn_) == CONNECTION_OK) {
        exec("SET client_encoding = 'UTF8'");
    }
}

} // namespace lumiquill::server::pg

#pragma once
// The rest of a user's account: the day's usage, the notification settings and the confirmation of
// their address, support messages, and deleting it all. Every call is scoped by the user id, except
// confirmEmail, whose token names its user.

#include "store/records.h"

#include <optional>
#include <string>
#include <vector>

namespace lumiquill::server {

class AccountStore {
public:
    virtual ~AccountStore() = default;

    virtual DailyUsage dailyUsage(const std::string& userId, const std::string& day) = 0;

    virtual std::optional<NotificationSettings> notificationSettings(const std::string& userId) = 0;
    // Stores the settings (their emailConfirmed is ignored) and returns them as stored. The address
    // stays confirmed while it is the one confirmed last; `addressVerified` confirms it at once (it is
    // the account's verified address). A schedule switched on or changed (frequency, start) starts
    // anew at `now`: only its occurrences from then on are sent.
    virtual NotificationSettings saveNotificationSettings(const std::string& userId,
                                                          const NotificationSettings& settings,
                                                          bool addressVerified, UtcMillis now) = 0;

    // Confirmation of notification addresses.
    // Queues a confirmation mail job for `email` (due at `now`) when the user's settings name that
    // address unconfirmed, within the limits.
    virtual ConfirmationRequestOutcome requestEmailConfirmation(const std::string& userId,
                                                                const std::string& email, UtcMillis now,
                                                                const ConfirmationLimits& limits) = 0;
    virtual std::optional<EmailConfirmation> emailConfirmation(const std::string& userId,
                                                               const std::string& id) = 0;
    // Keeps the hash of a link's token for the confirmation until `expiresAt`.
    virtual void addConfirmationToken(const EmailConfirmation& confirmation, const std::string& tokenHash,
                                      UtcMillis expiresAt) = 0;
    // Uses up the token (whatever the outcome) and confirms its address when the settings still name
    // it. Not scoped by a user: the token is the proof, and it names its user.
    virtual ConfirmOutcome confirmEmail(const std::string& tokenHash, UtcMillis now) = 0;

    // `fieldsJson` is the validated message as a JSON object text.
    virtual void addSupportMessage(const std::string& userId, SupportKind kind, const std::string& fieldsJson,
                                   UtcMillis receivedAt) = 0;

    // Removes every record of the user except the allowance counts of `today` (a UTC day key), which
    // stay so that deleting the account does not renew the day's allowances.
    virtual void deleteAccount(const std::string& userId, const std::string& today) = 0;
};

} // namespace lumiquill::server

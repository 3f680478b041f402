#pragma once
// The checks the sign-in and sign-up steps make of a request and of the attempt it continues before
// they change anything, answered with the identity service's error codes.

#include "http/http_types.h"
#include "identity/records.h"

#include <optional>

namespace lumiquill::server::identity {

enum class Strategy { Password, EmailCode };

enum class StrategyField {
    Required,     // the request must name the strategy
    MayBeOmitted, // absent or empty is also accepted (a sign-in's first call may name none)
};

// 422 form_param_value_invalid on "strategy" unless the request names `strategy`.
void requireStrategy(const HttpRequest& request, Strategy strategy,
                     StrategyField field = StrategyField::Required);

// 400 verification_already_verified unless the sign-in still waits for its password.
void requireFirstFactorPending(const SignInRecord& signIn);

// 400 sign_in_no_second_factor unless the sign-in waits for its e-mailed code and its user still exists;
// answers that user.
UserRecord requireSecondFactorPending(const SignInRecord& signIn, std::optional<UserRecord> user);

// 400 verification_already_verified unless the sign-up's address is still to be confirmed.
void requireUnverified(const SignUpRecord& signUp);

} // namespace lumiquill::server::identity

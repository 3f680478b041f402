#include "jobs/job_runner.h"

#include "jobs/retry_policy.h"
#include "jobs/summary_writer.h"
#include "mail/confirmation_mail.h"
#include "mail/random_hex.h"
#include "mail/review_mail.h"
#include "mail/summary_mail.h"
#include "store/daily_review.h"
#include "util/date_time.h"
#include "util/token_hash.h"

namespace lumiquill::server {

JobRunner::JobRunner(Store& store, const Clock& clock, const SummaryGenerator& generator, Mailer& mailer,
                     JobRunnerSettings settings, std::ostream& log)
    : store_(store)
    , clock_(clock)
    , generator_(generator)
    , mailer_(mailer)
    , settings_(std::move(settings))
    , log_(log) {}

bool JobRunner::runNext() {
    const auto job = store_.claimJob(settings_.owner, clock_.now(), settings_.leaseMillis);
    if (!job) {
        return false;
    }
    try {
        run(*job);
    } catch (const std::exception& error) {
        handleFailure(*job, error.what());
    }
    return true;
}

void JobRunner::run(const ClaimedJob& job) {
    if (job.kind == kSummaryJob) {
        runSummaryJob(job);
    } else if (job.kind == kMailJob) {
        runMailJob(job);
    } else if (job.kind == kConfirmationJob) {
        runConfirmationJob(job);
    } else if (job.kind == kReviewMailJob) {
        runReviewMailJob(job);
    } else {
        throw std::runtime_error("unknown job kind " + job.kind);
    }
}

void JobRunner::runSummaryJob(const ClaimedJob& job) {
    const auto summary = store_.findSummary(job.userId, job.targetId);
    if (!summary) { // the account was deleted meanwhile
        store_.completeJob(job.id, settings_.owner);
        return;
    }
    const SummaryContent content = writeSummary(store_, generator_, job.userId, summary->scope);
    if (!store_.completeSummaryJob(job, settings_.owner, content)) {
        noteLeaseLost(job);
    }
}

void JobRunner::runMailJob(const ClaimedJob& job) {
    const auto mail = store_.scheduledMail(job.userId, job.targetId);
    const auto settings = store_.notificationSettings(job.userId);
    // Nothing (more) to send; or the address was changed since the mail was queued, and the new one is
    // not confirmed yet.
    if (!mail || mail->sent || !settings || !settings->enabled || !settings->emailConfirmed) {
        store_.completeJob(job.id, settings_.owner);
        return;
    }
    const SummaryScope scope{"AUTO", {}, mail->periodStart, mail->periodEnd - 1, kScheduledSummary};
    const SummaryContent content = writeSummary(store_, generator_, job.userId, scope);
    MailMessage message = composeSummaryMail(
        settings->email, {content.title, content.text, utcDayKey(mail->periodStart),
                          utcDayKey(mail->periodEnd - 1), static_cast<int>(content.highlights.size())});
    // A fresh full lease before the send: no other instance can take the job over while the mail is
    // on its way, and a lease already lost means another instance owns the mail now.
    if (!store_.renewLease(job.id, settings_.owner, clock_.now() + settings_.leaseMillis)) {
        noteLeaseLost(job);
        return;
    }
    message.key = "summary." + job.targetId; // the scheduled mail: the same on every retry
    mailer_.send(message);
    if (!store_.completeMailJob(job, settings_.owner, scope, content, clock_.now())) {
        noteLeaseLost(job);
    }
}

void JobRunner::runConfirmationJob(const ClaimedJob& job) {
    const auto confirmation = store_.emailConfirmation(job.userId, job.targetId);
    const auto settings = store_.notificationSettings(job.userId);
    if (!confirmation || !settings || settings->email != confirmation->email || settings->emailConfirmed) {
        store_.completeJob(job.id, settings_.owner); // deleted, changed or confirmed meanwhile
        return;
    }
    if (!store_.renewLease(job.id, settings_.owner, clock_.now() + settings_.leaseMillis)) {
        noteLeaseLost(job);
        return;
    }
    // A fresh token on every attempt, so the database never holds one that works; a retry's mail has a
    // new link, and the earlier mail's link (if it arrived) keeps working too.
    const std::string token = mail::randomHex(32);
    store_.addConfirmationToken(*confirmation, tokenHash(token), clock_.now() + kConfirmationLinkMillis);
    MailMessage message = composeConfirmationMail(
        confirmation->email, settings_.publicUrl + "/notifications/confirm?token=" + token);
    message.key = "confirmation." + confirmation->id;
    mailer_.send(message);
    if (!store_.completeJob(job.id, settings_.owner)) {
        noteLeaseLost(job);
    }
}

void JobRunner::runReviewMailJob(const ClaimedJob& job) {
    const auto settings = store_.notificationSettings(job.userId);
    const auto day = parseCalendarDate(job.targetId);
    const auto range = day ? dayRangeInZone(*day, "UTC") : std::nullopt;
    // Switched off, or the address changed and is not confirmed yet, since the mail was queued.
    if (!settings || !settings->reviewEmail.value_or(false) || !settings->emailConfirmed || !range) {
        store_.completeJob(job.id, settings_.owner);
        return;
    }
    const DailyReview review =
        dailyReview(store_, job.userId, {job.targetId, range->begin}, reviewSizeOf(store_, job.userId));
    if (review.highlights.empty()) { // nothing to review: no mail
        store_.completeJob(job.id, settings_.owner);
        return;
    }
    ReviewMail content{review.date, {}};
    for (const StoredHighlight& highlight : review.highlights) {
        content.passages.push_back({highlight.content, highlight.source});
    }
    MailMessage message = composeReviewMail(settings->email, content);
    if (!store_.renewLease(job.id, settings_.owner, clock_.now() + settings_.leaseMillis)) {
        noteLeaseLost(job);
        return;
    }
    message.key = "review." + job.userId + "." + job.targetId; // the same on every retry
    mailer_.send(message);
    if (!store_.completeJob(job.id, settings_.owner)) {
        noteLeaseLost(job);
    }
}

void JobRunner::handleFailure(const ClaimedJob& job, const std::string& error) {
    log_ << "lumiquill-server: " << job.kind << " job " << job.id << " failed (attempt " << job.attempts
         << "): " << error << std::endl;
    try {
        if (const auto next = nextAttemptAfter(job.attempts, clock_.now())) {
            store_.retryJob(job.id, settings_.owner, error, *next);
        } else {
            log_ << "lumiquill-server: " << job.kind << " job " << job.id << " given up" << std::endl;
            store_.failJob(job, settings_.owner, error, kSummaryFailedText);
        }
    } catch (const std::exception& storeError) {
        // The lease runs out and another attempt follows; nothing more to do here.
        log_ << "lumiquill-server: cannot record the failure of job " << job.id << ": " << storeError.what()
             << std::endl;
    }
}

void JobRunner::noteLeaseLost(const ClaimedJob& job) {
    log_ << "lumiquill-server: " << job.kind << " job " << job.id
         << " was taken over by another instance; its result is dropped" << std::endl;
}

} // namespace lumiquill::server

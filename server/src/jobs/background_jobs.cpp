#include "jobs/background_jobs.h"

#include "mail/mailer_setup.h"
#include "summarizer/chat_summarizer.h"
#include "summarizer/extractive_summarizer.h"
#include "util/uuid.h"

#include <iostream>

namespace lumiquill::server {
namespace {

std::unique_ptr<SummaryGenerator> makeGenerator(const ServerConfig& config) {
    if (config.summarizerUrl.empty()) {
        return std::make_unique<ExtractiveSummarizer>();
    }
    return std::make_unique<ChatSummarizer>(
        ChatSummarizerSettings{config.summarizerUrl, config.summarizerModel});
}

std::unique_ptr<Mailer> makeConfiguredMailer(const ServerConfig& config) {
    MailSettings settings;
    settings.smtpUrl = config.smtpUrl;
    settings.outboxDir = config.mailOutbox.empty() ? config.dataDir / "outbox" : config.mailOutbox;
    settings.from = config.mailFrom;
    return makeMailer(settings, processEnvironment());
}

std::string withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

} // namespace

BackgroundJobs::BackgroundJobs(const ServerConfig& config, Store& store, const Clock& clock,
                               const std::string& publicUrl)
    : generator_(makeGenerator(config))
    , mailer_(makeConfiguredMailer(config)) {
    runner_ = std::make_unique<JobRunner>(store, clock, *generator_, *mailer_,
                                          JobRunnerSettings{newUuidV4(), config.jobLeaseSeconds * 1000LL,
                                                            withoutTrailingSlash(publicUrl)},
                                          std::cerr);
    worker_ = std::make_unique<JobWorker>(store, clock, *runner_,
                                          std::chrono::seconds(config.schedulerTickSeconds), std::cerr);
}

BackgroundJobs::~BackgroundJobs() = default;

} // namespace lumiquill::server

/*
 * Builds the parts of the background work in the order they depend on each other: the generator
 * and mailer first, then the runner that refers to them, and last the worker that drives the
 * runner. An empty summarizer URL selects the built-in summaries.
 */
#include "jobs/background_jobs.h"

#include "summarizer/chat_summarizer.h"
#include "summarizer/extractive_summarizer.h"
#include "util/uuid.h"

#include <iostream>

namespace lumiquill::server {
namespace {

std::unique_ptr<SummaryGenerator> makeGenerator(const BackgroundJobSettings& settings) {
    if (settings.summarizerUrl.empty()) {
        return std::make_unique<ExtractiveSummarizer>();
    }
    return std::make_unique<ChatSummarizer>(
        ChatSummarizerSettings{settings.summarizerUrl, settings.summarizerModel});
}

std::string withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

} // namespace

BackgroundJobs::BackgroundJobs(const BackgroundJobSettings& settings, Store& store, const Clock& clock)
    : generator_(makeGenerator(settings))
    , mailer_(makeMailer(settings.mail, settings.mailEnvironment)) {
    const auto leaseMs = std::chrono::duration_cast<std::chrono::milliseconds>(settings.jobLease).count();
    runner_ = std::make_unique<JobRunner>(store, clock, *generator_, *mailer_,
                                          JobRunnerSettings{newUuidV4(), static_cast<UtcMillis>(leaseMs),
                                                            withoutTrailingSlash(settings.publicUrl)},
                                          std::cerr);
    // Comes last because its thread may use the runner at once.
    worker_ = std::make_unique<JobWorker>(store, clock, *runner_, settings.schedulerTick, std::cerr);
}

// Members go in reverse order, so the worker stops before what it uses is destroyed.
BackgroundJobs::~BackgroundJobs() = default;

} // namespace lumiquill::server

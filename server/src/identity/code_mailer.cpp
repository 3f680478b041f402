#include "identity/code_mailer.h"

#include "identity/random_ids.h"

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace lumiquill::server::identity {

void OutboxCodeMailer::sendCode(const std::string& toAddress, const std::string& code) {
    std::filesystem::create_directories(folder_);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // Time first so a listing sorts by sending order; the random part keeps names unique.
    const auto file = folder_ / (std::to_string(millis) + "-" + randomId("mail") + ".eml");
    std::ofstream out(file, std::ios::binary);
    // The address was checked for control characters when it was accepted, so it cannot add headers.
    out << "To: " << toAddress << "\r\n"
        << "Subject: Your verification code\r\n"
        << "Content-Type: text/plain; charset=utf-8\r\n\r\n"
        << "Your verification code is " << code << "\r\n";
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

} // namespace lumiquill::server::identity

#include "lumo/log/Logger.h"

namespace Lumo {

Logger::Logger(std::string appName, std::string logFilePath)
    : Component("Logger", nullptr), mAppName(std::move(appName)), mLogFilePath(std::move(logFilePath)) {}

Logger::~Logger() = default;

} // namespace Lumo

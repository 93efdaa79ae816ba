#pragma once

#include "lumo/core/Component.h"

#include <string>

namespace Lumo {

// The process-wide logging service. For now it only carries its names; the logging set-up comes with OnInit later.
class Logger : public Component {
public:
    Logger(std::string appName, std::string logFilePath);
    ~Logger() override;

private:
    std::string mAppName;
    std::string mLogFilePath;
};

} // namespace Lumo

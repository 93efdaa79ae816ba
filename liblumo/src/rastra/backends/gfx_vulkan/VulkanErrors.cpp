/*
 * Sorts failed Vulkan results into those that are only logged and those that end in an exception.
 * The general check and the message builder share one table of fatal codes, in which a null reason
 * means "not fatal". The swapchain check does not use that table and throws on every result but
 * VK_SUCCESS.
 */
#include "rastra/backends/gfx_vulkan/VkCommon.h"

#include <spdlog/spdlog.h>

#include <cctype>
#include <cstring>

namespace Rastra {

namespace {

const char* FatalReason(VkResult res) {
    switch (res) {
    case VK_ERROR_OUT_OF_HOST_MEMORY:
        return "the graphics driver ran out of memory (VK_ERROR_OUT_OF_HOST_MEMORY)";
    case VK_ERROR_OUT_OF_DEVICE_MEMORY:
        return "the graphics chip ran out of memory (VK_ERROR_OUT_OF_DEVICE_MEMORY)";
    case VK_ERROR_DEVICE_LOST:
        return "the graphics driver stopped responding (VK_ERROR_DEVICE_LOST)";
    case VK_ERROR_INITIALIZATION_FAILED:
        return "the graphics driver failed (VK_ERROR_INITIALIZATION_FAILED)";
    default:
        return nullptr;
    }
}

// The first "vk" of the call text and the identifier letters after it.
std::string CallName(const char* expr) {
    const char* start = expr != nullptr ? std::strstr(expr, "vk") : nullptr;
    if (start == nullptr) {
        return "A Vulkan call";
    }
    const char* end = start;
    // The cast keeps std::isalnum defined for negative char values. "vkQueueSubmit(queue, 1, ...)"
    // stops at the parenthesis and gives "vkQueueSubmit".
    while (*end != '\0' && (std::isalnum(static_cast<unsigned char>(*end)) != 0 || *end == '_')) {
        end++;
    }
    return std::string(start, end);
}

} // namespace

VulkanFatalError::~VulkanFatalError() = default;
VulkanSwapchainError::~VulkanSwapchainError() = default;

std::string VkFatalMessage(VkResult res, const char* expr) {
    const char* reason = FatalReason(res);
    if (reason == nullptr) {
        return "";
    }
    return CallName(expr) + " failed: " + reason + ".";
}

void VkCheckFailed(VkResult res, const char* expr, int line) {
    SPDLOG_ERROR("Vulkan error {} at {}: {}", static_cast<int>(res), line, expr != nullptr ? expr : "");
    // After this return the caller runs on past the failed call, with the log line as the only
    // trace here.
    if (FatalReason(res) == nullptr || !OnVkRenderThread()) {
        return;
    }
    throw VulkanFatalError(VkFatalMessage(res, expr));
}

void CheckSwapchainResult(VkResult result, const char* operation) {
    // Positive codes such as VK_SUBOPTIMAL_KHR throw too, so a caller that accepts them must sort
    // them out first.
    if (result == VK_SUCCESS) {
        return;
    }
    const std::string message =
        std::string(operation) + " failed (Vulkan error " + std::to_string(static_cast<int>(result)) + ").";
    SPDLOG_ERROR("{}", message);
    throw VulkanSwapchainError(message);
}

} // namespace Rastra

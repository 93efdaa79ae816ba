/*
 * Runs the text self-test against the resource manager already in place, or lends it a temporary
 * one over the built-in archive and takes that away again before returning the test's status.
 */
#include "port/text/selftest_run.h"

#include "BuiltinArchive.h"
#include "liblumo/bridge/resourcebridge.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/thread/ThreadPool.h"
#include "port/text/text_format.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <exception>
#include <memory>

namespace Port {

int RunTextSelfTest() {
    if (ResourceGetResourceManager() != nullptr) {
        return Port_Text_SelfTest();
    }
    auto pool = std::make_shared<Lumo::ThreadPool>(1);
    auto resources = std::make_shared<Lumo::ResourceManager>(pool, nullptr);
    try {
        resources->SetBuiltInArchive("quenlow.kz2 (built in)", gPortKz2, gPortKz2Size);
        resources->Init(
            nlohmann::json{{"archivePaths", nlohmann::json::array()}, {"validHashes", nlohmann::json::array()}});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[text] the built-in archive could not be opened: %s\n", e.what());
        // The test still runs after a failed opening, just with no resource manager set.
        resources.reset();
    }
    if (resources != nullptr) {
        ResourceSetResourceManager(resources);
    }
    const int status = Port_Text_SelfTest();
    // The shared manager is withdrawn before the local reference goes, and the pool it was given
    // is waited for last.
    ResourceSetResourceManager(nullptr);
    resources.reset();
    pool->Unpause();
    pool->Get()->wait();
    return status;
}

} // namespace Port

#pragma once

namespace Port {

// "--text-selftest": the self-test over the tables of the application directory and of the built-in archive. The
// option runs before the framework is composed, so the archive is opened for the test alone when no resource
// manager exists yet.
int RunTextSelfTest();

} // namespace Port

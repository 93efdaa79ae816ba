#pragma once

#include "lumo/controller/controldeck/ControlDeck.h"

#include <memory>

// The control deck registered for the console OS calls; empty until one is registered.
void ControllerSetControlDeck(std::shared_ptr<Lumo::ControlDeck> controlDeck);
std::shared_ptr<Lumo::ControlDeck> ControllerGetControlDeck();

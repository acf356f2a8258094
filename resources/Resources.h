#pragma once

// Registers the bundled resources (icons, version record) of the static app library.
void InitResources();

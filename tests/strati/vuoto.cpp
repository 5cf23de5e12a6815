// Compiled only to give the layering probes a target whose include path they read.

// Compiled only so that its target builds the precompiled headers that test programs share.

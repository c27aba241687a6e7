/* Defines a single external function that does nothing when called. */
void qv_layers_fixture(void) {}

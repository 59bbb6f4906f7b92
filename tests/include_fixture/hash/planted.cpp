// Planted: the SHA libraries' headers outside their adapters.
#include <bcrypt.h>
#include <openssl/evp.h>

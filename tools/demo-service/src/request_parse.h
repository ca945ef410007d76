// Parsers of untrusted request input, free of sockets and the database so that the fuzz target can call them.
#pragma once

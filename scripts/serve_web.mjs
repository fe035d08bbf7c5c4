// Serves a folder (the page, build-web/) on 127.0.0.1 and prints the address;
// `make web-run` runs it on a fixed port (the next free one when that is
// taken), and the page's tests import serveFolder. Static files only, with
// the types a browser needs.
//
//   node scripts/serve_web.mjs [FOLDER [PORT]]     (PORT 0: any free port)
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";
import { pathToFileURL } from "node:url";

const kTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".css": "text/css; charset=utf-8",
  ".txt": "text/plain; charset=utf-8",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};
// How many ports after the asked one are tried when it is taken.
const kPortsTried = 20;

// Resolves to { server, url } once listening; `port` 0 takes a free one, and
// a port that is taken is passed over for the next (up to kPortsTried).
export async function serveFolder(folder, port = 0) {
  const root = resolve(folder);
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    const file = normalize(join(root, path.endsWith("/") ? path + "index.html" : path));
    if (file !== root && !file.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, {
        "Content-Type": kTypes[extname(file)] ?? "application/octet-stream",
        "Cache-Control": "no-cache",
      });
      response.end(body);
    } catch {
      response.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
    }
  });
  for (let tried = 0; ; ++tried) {
    const at = port === 0 ? 0 : port + tried;
    try {
      await new Promise((done, failed) => {
        server.once("error", failed);
        server.listen(at, "127.0.0.1", () => {
          server.off("error", failed);
          done();
        });
      });
      return { server, url: `http://127.0.0.1:${server.address().port}/` };
    } catch (e) {
      if (e.code !== "EADDRINUSE" || port === 0 || tried + 1 >= kPortsTried) throw e;
    }
  }
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const folder = process.argv[2] ?? "build-web";
  const port = Number(process.argv[3] ?? 0);
  const { server, url } = await serveFolder(folder, port);
  const moved = port !== 0 && server.address().port !== port ? ` (port ${port} is taken)` : "";
  console.log(`VELM's page is served at ${url}${moved} (Ctrl+C stops it); ${url}?07:30+QUIT sets an alarm.`);
}

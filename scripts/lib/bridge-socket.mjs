// A client of the development server's bridge socket for scripts: one call
// a command, answered by id; state pushes are passed over.
//   const bridge = await connectBridge(port, token);
//   await bridge.call('engine.init'); bridge.close();

export async function connectBridge(port, token) {
  const socket = new WebSocket(`ws://127.0.0.1:${port}/bridge?token=${token}`);
  await new Promise((done, fail) => {
    socket.onopen = done;
    socket.onerror = () => fail(new Error('could not reach the bridge'));
  });
  const waiting = new Map();
  socket.onmessage = (event) => {
    const message = JSON.parse(event.data);
    const pending = waiting.get(message.id);
    if (!pending) return; // a state push
    waiting.delete(message.id);
    if (message.ok) pending.done(message.result);
    else pending.fail(new Error(`${pending.cmd}: ${message.error}`));
  };
  socket.onclose = () => {
    for (const pending of waiting.values()) pending.fail(new Error(`${pending.cmd}: the server went away`));
    waiting.clear();
  };
  let nextId = 0;
  const call = (cmd, args = {}) =>
    new Promise((done, fail) => {
      const id = ++nextId;
      waiting.set(id, { cmd, done, fail });
      socket.send(JSON.stringify({ id, cmd, args }));
    });
  return { call, close: () => socket.close() };
}

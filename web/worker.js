// The batch's side of the page: in a Web Worker made from the text of the
// page's engine (the module, api.js and this), runs the batches the page
// sends, so that a text of 100,000 links never stops the page. Replies with
// the packed table, its buffers handed over rather than copied.
if (typeof WorkerGlobalScope !== 'undefined' && root instanceof WorkerGlobalScope) {
  let batchApi = null;
  root.onmessage = ({ data }) => {
    try {
      if (!batchApi) batchApi = root.TarvikApi(createTarvikModule());
      const result = batchApi.batchTable(data.text, data.charset);
      root.postMessage({ id: data.id, result }, [result.table.buffer, result.starts.buffer, result.states.buffer]);
    } catch (error) {
      root.postMessage({ id: data.id, error: String(error) });
    }
  };
}

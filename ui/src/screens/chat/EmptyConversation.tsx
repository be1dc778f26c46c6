// What the conversation area shows before the first message of a new
// conversation.

export function EmptyConversation({ modelName }: { modelName: string }) {
  return (
    <div className="chat-empty">
      <p className="chat-empty-title">ASK TAVRO</p>
      <p className="chat-empty-line">
        Your message is sealed to the miners of {modelName}. Only you can read the answer.
      </p>
    </div>
  );
}
